# Sourced by scripts/test: starts a throwaway PostgreSQL cluster on loopback
# for the store and web service tests and exports BF_TEST_POSTGRES_URL.
# Idempotent (a running cluster is reused); data under /tmp; every wait is
# bounded. Without a PostgreSQL server installed it says so and the
# PostgreSQL tests skip. Runs side by side share the cluster: the set-up
# holds a lock so that only one of them creates or starts it, and the tests
# keep their tables in schemas or databases of their own.

bf_postgres_start() {
  local base=/tmp/brickfield-pg-$(id -u) bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "postgres.sh: no PostgreSQL server installed; PostgreSQL tests will skip" >&2
    return 0
  fi
  mkdir -p "$base"
  local lock status=0
  exec {lock}>>"$base/setup.lock"
  if ! flock -w 300 "$lock"; then
    echo "postgres.sh: another run holds the set-up lock ($base/setup.lock); PostgreSQL tests will skip" >&2
    exec {lock}>&-
    return 0
  fi
  BF_POSTGRES_LOCK_FD=$lock bf_postgres_start_locked "$base" "$bin" || status=$?
  exec {lock}>&-
  return $status
}

# Runs a command with the set-up lock's descriptor closed.
bf_postgres_without_lock() {
  if [ -n "${BF_POSTGRES_LOCK_FD:-}" ]; then
    eval '"$@" '"$BF_POSTGRES_LOCK_FD"'>&-'
  else
    "$@"
  fi
}

bf_postgres_start_locked() {
  local base=$1 bin=$2 port=${BF_TEST_POSTGRES_PORT:-55432}
  local data=$base/data pass_file=$base/password

  # PostgreSQL will not run as root: as root it runs as its own system user.
  local owner=$(id -un) as_owner=()
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    id -u "$owner" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$owner"
    as_owner=(runuser -u "$owner" --)
  fi

  mkdir -p "$base"
  chown "$owner" "$base"
  chmod 700 "$base"
  if [ ! -s "$pass_file" ]; then
    (umask 077; head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$pass_file")
  fi
  local password
  password=$(cat "$pass_file")

  if ! "${as_owner[@]}" "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    if [ ! -f "$data/PG_VERSION" ]; then
      rm -rf "$data"
      local pwfile=$base/initdb-password
      (umask 077; printf '%s\n' "$password" >"$pwfile")
      chown "$owner" "$pwfile"
      if ! timeout 120 "${as_owner[@]}" "$bin/initdb" -D "$data" -U brickfield --pwfile="$pwfile" \
          --auth=scram-sha-256 -E UTF8 --locale=C >"$base/initdb.log" 2>&1; then
        rm -f "$pwfile"
        echo "postgres.sh: initdb failed (see $base/initdb.log); PostgreSQL tests will skip" >&2
        return 0
      fi
      rm -f "$pwfile"
    fi
    mkdir -p "$base/socket"
    chown "$owner" "$base/socket"
    # The server must not inherit the set-up lock: it would hold it for as
    # long as it runs, and every later run would wait for it in vain.
    if ! bf_postgres_without_lock timeout 60 "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -l "$base/server.log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $base/socket -c max_connections=200 -c fsync=off" \
        start >/dev/null; then
      echo "postgres.sh: PostgreSQL did not start (see $base/server.log); PostgreSQL tests will skip" >&2
      return 0
    fi
  fi

  local url_base="postgresql://brickfield:$password@127.0.0.1:$port"
  local tries=0
  until PGCONNECT_TIMEOUT=2 psql "$url_base/postgres" -tAc 'SELECT 1' >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -ge 30 ]; then
      echo "postgres.sh: PostgreSQL on port $port does not answer; PostgreSQL tests will skip" >&2
      return 0
    fi
    sleep 1
  done
  if [ "$(psql "$url_base/postgres" -tAc "SELECT 1 FROM pg_database WHERE datname = 'brickfield_test'")" != 1 ]; then
    if ! psql "$url_base/postgres" -qc 'CREATE DATABASE brickfield_test' >/dev/null; then
      echo "postgres.sh: cannot create the test database; PostgreSQL tests will skip" >&2
      return 0
    fi
  fi
  export BF_TEST_POSTGRES_URL="$url_base/brickfield_test"
  echo "postgres.sh: PostgreSQL for tests on 127.0.0.1:$port (data in $data)"
}

bf_postgres_start
unset -f bf_postgres_start bf_postgres_start_locked
