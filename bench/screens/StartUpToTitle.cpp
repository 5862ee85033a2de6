// Start-up to the first drawn title frame of a player's build: the time from
// starting the `brickfield` process to the moment it reports, through its
// script, that a frame was drawn with the title as the current view.
//
//   build/bench/screens/startup_to_title [--client build-play/src/app/brickfield]
//       [--server build/server/brickfield-server] [--runs 10] [--window]
//
// A player's (Production) build opens on the title; a development build on
// the launcher, so the client should be a player's build. A brickfield-server
// is started on a free loopback port with a data folder of its own (as the
// game meets its service at start); the client keeps its data in a fresh
// temporary folder, with the tutorial already behind it so that the title
// stays. One run first creates the record and is not counted. --window runs
// the client in a window (on BF_TEST_DISPLAY when set: source
// scripts/test.d/xvfb.sh), else headless. Prints each run and the median.
//
// The script is "until-state /view Title" then "frames 1": the line of the
// second command is printed after a whole frame with the title has been
// drawn, so the figure holds at most one frame more than the first draw.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int out = -1;  // standard output and error together
};

std::optional<Child> Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto& e : env) {
    const std::string name = e.substr(0, e.find('=') + 1);
    envStrings.erase(std::remove_if(envStrings.begin(), envStrings.end(),
                                    [&](const std::string& s) { return s.rfind(name, 0) == 0; }),
                     envStrings.end());
    envStrings.push_back(e);
  }
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  Child c;
  const int rc = posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  c.out = fds[0];
  return c;
}

// Reads the child's output until a line containing `wanted` ends, at most
// `limit`; everything read is appended to `text`. True when it came.
bool ReadUntil(const Child& c, const std::string& wanted, std::chrono::milliseconds limit, std::string& text) {
  const auto end = Clock::now() + limit;
  std::size_t scanned = 0;
  while (Clock::now() < end) {
    pollfd p{c.out, POLLIN, 0};
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(c.out, buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = text.find('\n', scanned)) != std::string::npos; scanned = nl + 1)
      if (text.substr(scanned, nl - scanned).find(wanted) != std::string::npos) return true;
  }
  return false;
}

void Stop(Child& c) {
  if (c.pid > 0) {
    kill(c.pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(c.pid, &status, WNOHANG) == 0; ++i) usleep(100 * 1000);
    if (waitpid(c.pid, &status, WNOHANG) == 0) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
    }
  }
  if (c.out >= 0) close(c.out);
  c = Child{};
}

int Wait(Child& c, std::chrono::seconds limit) {
  int status = 0;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    // Drain the pipe so that the child never blocks on a full one.
    pollfd p{c.out, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[4096];
      (void)read(c.out, buf, sizeof buf);
    }
    const pid_t r = waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) {
      close(c.out);
      c = Child{};
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
  }
  Stop(c);
  return -1;
}

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return fallback;
}

bool Flag(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == name) return true;
  return false;
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = BF_SOURCE_DIR;
  const fs::path build = BF_BINARY_DIR;
  const std::string client = Arg(argc, argv, "--client", (source / "build-play/src/app/brickfield").string());
  const std::string server = Arg(argc, argv, "--server", (build / "server/brickfield-server").string());
  const int runs = std::max(1, std::atoi(Arg(argc, argv, "--runs", "10").c_str()));
  const bool window = Flag(argc, argv, "--window");
  if (!fs::exists(client) || !fs::exists(server)) {
    std::fprintf(stderr,
                 "startup_to_title: needs a player's build of the client (%s) and the server (%s); "
                 "cmake -S . -B build-play -DBF_ENVIRONMENT=Production, then build brickfield there\n",
                 client.c_str(), server.c_str());
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "bf-startup.XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  const fs::path dir = pattern;
  const std::string key = "startup-bench-app-proof-key-0123456789";
  fs::create_directories(dir / "server");
  Write(dir / "server" / "server.json", "{\"app_proof_key\":\"" + key + "\"}");
  auto srv = Spawn({server, "--config", (dir / "server" / "server.json").string(), "--port", "0", "--data-dir",
                    (dir / "server" / "data").string()},
                   {});
  std::string serverLog;
  if (!srv || !ReadUntil(*srv, "listening on", std::chrono::seconds(10), serverLog)) {
    std::fprintf(stderr, "startup_to_title: the server did not start:\n%s\n", serverLog.c_str());
    if (srv) Stop(*srv);
    fs::remove_all(dir);
    return 1;
  }
  const std::size_t at = serverLog.find("127.0.0.1:");
  const std::string port = serverLog.substr(at + 10, serverLog.find_first_not_of("0123456789", at + 10) - at - 10);
  const std::string base = "http://127.0.0.1:" + port;
  Write(dir / "client.json", "{\"user_service\":\"" + base + "\",\"ranking_service\":\"" + base +
                                 "\",\"version_service\":\"" + base + "\",\"app_proof_key\":\"" + key + "\"}");
  fs::create_directories(dir / "client");
  Write(dir / "client" / "settings.json", R"({"ints":{"isTutorialFinished":1},"strings":{},"version":1})");
  Write(dir / "script.txt", "until-state /view Title 30\nframes 1\nquit\n");
  fs::create_directories(dir / "home");

  std::vector<std::string> args = {client};
  if (!window) args.push_back("--headless");
  args.insert(args.end(), {"--data-dir", (dir / "client").string(), "--config", (dir / "client.json").string(),
                           "--script", (dir / "script.txt").string()});
  std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "XDG_DATA_HOME=" + (dir / "home").string(),
                                  "SDL_AUDIODRIVER=dummy"};
  if (const char* display = std::getenv("BF_TEST_DISPLAY"); display && *display)
    env.push_back(std::string("DISPLAY=") + display);

  std::vector<double> times;
  int failures = 0;
  for (int i = 0; i <= runs; ++i) {
    const auto start = Clock::now();
    auto c = Spawn(args, env);
    std::string out;
    const bool drawn = c && ReadUntil(*c, "\"command\":\"frames\"", std::chrono::seconds(60), out);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int status = c ? Wait(*c, std::chrono::seconds(20)) : -1;
    if (!drawn || status != 0) {
      ++failures;
      std::fprintf(stderr, "run %d: no title frame (exit %d):\n%s\n", i, status, out.substr(0, 2000).c_str());
      if (failures > 2) break;
      continue;
    }
    if (i == 0) {
      std::printf("warm-up (creates the record): %.1f ms\n", ms);
      continue;
    }
    times.push_back(ms);
    std::printf("run %d: %.1f ms\n", i, ms);
  }
  Stop(*srv);
  fs::remove_all(dir);
  if (times.empty()) return 1;
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  std::printf("start-up to the first drawn title frame (%s): median %.1f ms of %zu runs (min %.1f, max %.1f)\n",
              window ? "window" : "headless", median, n, sorted.front(), sorted.back());
  return failures ? 1 : 0;
}
