#include "server/store/PostgresLoopReader.h"

#include <libpq-fe.h>

#include <boost/asio/post.hpp>
#include <stdexcept>

namespace server {

namespace {

// Queries out at once on the connection; more checks wait and share the next.
constexpr std::size_t kMaxOut = 16;

// An array literal whatever the ids hold (they are checked text, but may hold
// quotes, commas or braces).
std::string ArrayLiteral(const std::vector<std::string>& ids) {
  std::string out = "{";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : ids[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

std::string ErrorOf(pg_conn* conn) {
  std::string message = conn ? PQerrorMessage(conn) : "out of memory";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

}  // namespace

PostgresLoopReader::PostgresLoopReader(boost::asio::io_context& context, std::string url, std::string schema)
    : context_(context), url_(std::move(url)), schema_(std::move(schema)) {}

PostgresLoopReader::~PostgresLoopReader() { Disconnect(); }

void PostgresLoopReader::Check(std::string env, std::string id, Store::RevisionDone done) {
  queued_.push_back(Pending{std::move(env), std::move(id), std::move(done)});
  Send();
}

void PostgresLoopReader::Connect() {
  conn_ = PQconnectStart(url_.c_str());
  if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
    FailQueued("postgresql: cannot connect: " + ErrorOf(conn_));
    return;
  }
  link_ = Link::Connecting;
  // The library's own order: first wait until its socket can be written.
  AwaitConnect(PGRES_POLLING_WRITING);
}

void PostgresLoopReader::AwaitConnect(int polling) {
  // The socket may be another one after each step (the next address tried).
  if (socket_) socket_->release();
  socket_.reset();
  if (PQsocket(conn_) < 0) {
    FailQueued("postgresql: cannot connect: " + ErrorOf(conn_));
    return;
  }
  socket_.emplace(context_, PQsocket(conn_));
  auto what = polling == PGRES_POLLING_READING ? boost::asio::posix::stream_descriptor::wait_read
                                               : boost::asio::posix::stream_descriptor::wait_write;
  socket_->async_wait(what, Current([this](boost::system::error_code) {
    switch (PQconnectPoll(conn_)) {
      case PGRES_POLLING_OK: Connected(); break;
      case PGRES_POLLING_READING: AwaitConnect(PGRES_POLLING_READING); break;
      case PGRES_POLLING_WRITING: AwaitConnect(PGRES_POLLING_WRITING); break;
      default: FailQueued("postgresql: cannot connect: " + ErrorOf(conn_)); break;
    }
  }));
}

void PostgresLoopReader::Connected() {
  if (PQsetnonblocking(conn_, 1) != 0 || PQenterPipelineMode(conn_) != 1) {
    FailQueued("postgresql: cannot connect: " + ErrorOf(conn_));
    return;
  }
  link_ = Link::Up;
  // The connection's set-up goes first down the pipeline; a step that fails
  // fails the checks behind it and the connection.
  char* schema = PQescapeIdentifier(conn_, schema_.data(), schema_.size());
  std::string setPath = std::string("SET search_path TO ") + (schema ? schema : "public");
  PQfreemem(schema);
  bool sent = PQsendQueryParams(conn_, setPath.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
              PQpipelineSync(conn_);
  out_.push_back(Query{{}, {}, {}, 0, true});
  sent = sent && PQsendPrepare(conn_, "revision", "SELECT id, revision FROM users WHERE env = $1 AND id = $2", 2,
                               nullptr) &&
         PQpipelineSync(conn_);
  out_.push_back(Query{{}, {}, {}, 0, true});
  sent = sent &&
         PQsendPrepare(conn_, "revisions", "SELECT id, revision FROM users WHERE env = $1 AND id = ANY($2::text[])",
                       2, nullptr) &&
         PQpipelineSync(conn_);
  out_.push_back(Query{{}, {}, {}, 0, true});
  if (!sent) {
    // Nothing of the queue went out: it fails now rather than trying anew.
    FailQueued("postgresql: cannot prepare the revision check: " + ErrorOf(conn_));
    return;
  }
  Send();
  if (conn_) Flush();
}

void PostgresLoopReader::Disconnect() {
  if (socket_) {
    socket_->release();  // the library closes its socket
    socket_.reset();
  }
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  link_ = Link::Down;
  ++generation_;  // what was still to come of that connection is ignored
  reading_ = writing_ = false;
}

void PostgresLoopReader::Send() {
  if (queued_.empty() || out_.size() >= kMaxOut) return;
  if (link_ == Link::Down) Connect();
  if (link_ != Link::Up) return;  // sent once connected
  while (!queued_.empty() && out_.size() < kMaxOut) {
    // One environment per query; the others go in the next.
    const std::string env = queued_.front().env;
    Query query;
    std::vector<Pending> rest;
    for (auto& p : queued_) (p.env == env ? query.checks : rest).push_back(std::move(p));
    queued_ = std::move(rest);
    // Alone (most often) a check is a plain lookup.
    bool alone = query.checks.size() == 1;
    std::string ids = query.checks.front().id;
    if (!alone) {
      std::vector<std::string> all;
      all.reserve(query.checks.size());
      for (const auto& p : query.checks) all.push_back(p.id);
      ids = ArrayLiteral(all);
    }
    const char* values[2] = {env.c_str(), ids.c_str()};
    out_.push_back(std::move(query));
    // Each query its own pipeline segment: a failed one spoils no other.
    if (!PQsendQueryPrepared(conn_, alone ? "revision" : "revisions", 2, values, nullptr, nullptr, 0) ||
        !PQpipelineSync(conn_)) {
      Lost("postgresql: revision check not sent: " + ErrorOf(conn_));
      return;
    }
  }
  Flush();
}

void PostgresLoopReader::Flush() {
  int left = PQflush(conn_);
  if (left < 0) {
    Lost("postgresql: revision check not sent: " + ErrorOf(conn_));
    return;
  }
  if (left > 0 && !writing_) {
    writing_ = true;
    auto writable = Current([this](boost::system::error_code ec) {
      writing_ = false;
      if (ec) {
        Lost("postgresql: revision check: " + ec.message());
        return;
      }
      Flush();
    });
    socket_->async_wait(boost::asio::posix::stream_descriptor::wait_write, std::move(writable));
  }
  AwaitRead();
}

void PostgresLoopReader::AwaitRead() {
  if (reading_ || out_.empty() || !socket_) return;
  reading_ = true;
  socket_->async_wait(boost::asio::posix::stream_descriptor::wait_read, Current([this](boost::system::error_code ec) {
    reading_ = false;
    if (ec) {
      Lost("postgresql: revision check: " + ec.message());
      return;
    }
    OnReadable();
  }));
}

void PostgresLoopReader::OnReadable() {
  if (!PQconsumeInput(conn_)) {
    Lost("postgresql: revision check: " + ErrorOf(conn_));
    return;
  }
  while (conn_ && !out_.empty() && !PQisBusy(conn_)) {
    PGresult* r = PQgetResult(conn_);
    Query& q = out_.front();
    if (q.stage == 0) {
      if (!r) {
        Lost("postgresql: revision check: answer missing");
        return;
      }
      if (q.setup) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
          const char* message = PQresultErrorMessage(r);
          q.failure = message && *message ? message : "set-up failed";
        }
      } else if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(r); ++row) {
          q.found.emplace_back(std::string(PQgetvalue(r, row, 0), static_cast<std::size_t>(PQgetlength(r, row, 0))),
                               std::stoll(PQgetvalue(r, row, 1)));
        }
      } else {
        const char* message = PQresultErrorMessage(r);
        q.failure = message && *message ? message : "revision check failed";
      }
      q.stage = 1;
    } else if (q.stage == 1) {
      if (!r) q.stage = 2;  // the end of the query's results
    } else if (!r) {
      Lost("postgresql: revision check: answers out of order");
      return;
    } else if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      Answer();
      continue;
    }
    if (r) PQclear(r);
  }
  if (conn_ && PQstatus(conn_) != CONNECTION_OK) {
    Lost("postgresql: revision check: " + ErrorOf(conn_));
    return;
  }
  AwaitRead();
  // Room for what waited while the pipeline was full.
  Send();
}

void PostgresLoopReader::Answer() {
  Query q = std::move(out_.front());
  out_.pop_front();
  if (q.setup) {
    if (!q.failure.empty()) Lost("postgresql: cannot prepare the revision check: " + q.failure);
    return;
  }
  std::exception_ptr error;
  if (!q.failure.empty()) error = std::make_exception_ptr(std::runtime_error("postgresql: " + q.failure));
  for (auto& p : q.checks) {
    std::optional<std::int64_t> revision;
    for (const auto& [id, stored] : q.found) {
      if (id == p.id) revision = stored;
    }
    try {
      p.done(error ? std::nullopt : revision, error);
    } catch (...) {
      // A caller's callback must not stop the loop's other checks.
    }
  }
}

void PostgresLoopReader::Lost(const std::string& why) { Drop(why, false); }

void PostgresLoopReader::FailQueued(const std::string& why) { Drop(why, true); }

void PostgresLoopReader::Drop(const std::string& why, bool queuedToo) {
  Disconnect();
  std::vector<Pending> failed;
  for (auto& q : out_) {
    for (auto& p : q.checks) failed.push_back(std::move(p));
  }
  out_.clear();
  if (queuedToo) {
    for (auto& p : queued_) failed.push_back(std::move(p));
    queued_.clear();
  }
  // Answered from the loop, never inside the caller's Check.
  auto error = std::make_exception_ptr(std::runtime_error(why));
  boost::asio::post(context_, [failed = std::move(failed), error] {
    for (const auto& p : failed) {
      try {
        p.done(std::nullopt, error);
      } catch (...) {
      }
    }
  });
  // The checks still queued try a new connection.
  if (!queued_.empty()) {
    boost::asio::post(context_, [this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) Send();
    });
  }
}

}  // namespace server
