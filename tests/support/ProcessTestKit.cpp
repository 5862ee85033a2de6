/*
 * Runs real programs for tests and cleans up after them. ChildProcess prepares arguments,
 * environment and output files, then forks and executes; Running, Wait and Stop all collect the
 * exit through Reap, which keeps the status for later calls. ServerProcess builds on it: Launch
 * writes the configuration and the command line, and WaitForPort learns the port from the server's
 * log. Output goes to files rather than pipes, so a child can never stall because nobody reads it.
 */
#include "ProcessTestKit.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace test {

// mkdtemp replaces the six X in place, so it needs a writable, null-terminated copy of the
// pattern. An empty TMPDIR counts as unset.
TempFolder::TempFolder(const std::string& label) {
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  std::string pattern = (base / ("bf-" + label + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  path_ = buf.data();
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, so callers can poll for one that does not
// exist yet.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads big-endian numbers at bytes 16 and 20: 00 00 04 38 is 4 * 256 + 56 = 1080. A file shorter
// than 24 bytes fails the read and gives zeros.
std::pair<int, int> PngSize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!in || !std::equal(kSignature, kSignature + 8, h)) return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

ChildProcess::ChildProcess(ProcessOptions options) : options_(std::move(options)) {
  std::vector<std::string> env;
  // Matches the whole name only: "PATH" matches "PATH=/bin" but not "PATHS=/bin".
  auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
  };
  for (char** v = environ; *v; ++v) {
    std::string entry = *v;
    bool drop = false;
    for (const auto& n : options_.unsetEnv) drop = drop || named(entry, n);
    for (const auto& s : options_.setEnv) drop = drop || named(entry, s.substr(0, s.find('=')));
    if (!drop) env.push_back(entry);
  }
  for (const auto& s : options_.setEnv) env.push_back(s);
  // argv and envp point into args and env, so neither vector may change from here until execve.
  std::vector<std::string> args = options_.args;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Opened before the fork: the child only duplicates descriptors.
  int in = open(options_.stdinFile.empty() ? "/dev/null" : options_.stdinFile.c_str(), O_RDONLY | O_CLOEXEC);
  int out = open(options_.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = options_.stderrFile.empty() ? -1
                                        : open(options_.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in, 0);
    dup2(out, 1);
    // Sharing one open file also shares its write position, so the two streams do not overwrite
    // each other.
    dup2(err >= 0 ? err : out, 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
    // from the parent; 127 is the shell's status for a command not found.
    _exit(127);
  }
  for (int fd : {in, out, err})
    if (fd >= 0) close(fd);
}

ChildProcess::~ChildProcess() { Stop(); }

// True once there is no child left to collect. Clearing pid_ then keeps later calls from
// signalling a process that has since been given the same id.
bool ChildProcess::Reap(bool block) {
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return true;
}

bool ChildProcess::Running() { return !Reap(false); }

int ChildProcess::Wait(std::chrono::duration<double> limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!Reap(false)) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      Reap(true);
      // Stays -1 even if the child exited by itself just before the kill.
      return status_ = -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// After an exit already collected, this only returns the stored status, so the destructor may call
// it again.
int ChildProcess::Stop() {
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Reap(false)) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      Reap(true);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

int RunProcess(ProcessOptions options, std::chrono::duration<double> limit) {
  ChildProcess p(std::move(options));
  return p.Wait(limit);
}

std::string BinaryPath(const char* envName, const char* builtIn) {
  if (const char* env = std::getenv(envName); env && *env) return env;
  return builtIn ? builtIn : "";
}

ProcessOptions ServerProcess::Launch(const ServerOptions& o) {
  // Also creates the folder itself, which WriteFile needs below.
  std::filesystem::create_directories(o.folder / "data");
  nlohmann::json config = o.config;
  config["app_proof_key"] = o.appProofKey;
  WriteFile(o.folder / "server.json", config.dump());
  ProcessOptions p;
  p.args = {o.binary, "--config", (o.folder / "server.json").string(), "--port", std::to_string(o.port),
            "--data-dir", (o.folder / "data").string()};
  if (!o.database.empty()) {
    p.args.push_back("--database");
    p.args.push_back(o.database);
  }
  p.stdoutFile = o.folder / "server.log";
  return p;
}

ServerProcess::ServerProcess(ServerOptions options) : process_(Launch(options)) {}

// Up to 400 polls of 50 ms make 20 s. The line must be complete, or a port caught half written, 41
// of 41873, would be taken as the number. The 23 is the length of the searched text.
unsigned short ServerProcess::WaitForPort() {
  for (int i = 0; i < 400 && !port_; ++i) {
    std::string text = Output();
    auto at = text.find("listening on 127.0.0.1:");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port_ = static_cast<unsigned short>(std::stoi(text.substr(at + 23)));
      break;
    }
    if (!process_.Running()) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return port_;
}

// The zeroed address asks for port 0, so the system picks a free one and getsockname reads it
// back.
unsigned short UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

}  // namespace test
