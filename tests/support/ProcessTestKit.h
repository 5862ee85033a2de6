#pragma once
// Whole programs in tests: a temporary folder of the test's own, a child
// process with its output in files, and brickfield-server started on a port
// of its own with a data folder of its own. Used by the e2e scenarios and
// the client's contract tests.
//
//   test::TempFolder dir("e2e");                      // removed at the end
//   test::ServerProcess server({.binary = ServerBinary(), .folder = dir.Path() / "server",
//                               .appProofKey = "..."});
//   ASSERT_NE(server.WaitForPort(), 0) << server.Output();

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace test {

// A fresh folder made with mkdtemp below $TMPDIR (or /tmp): a unique name, so
// runs side by side never meet. Removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& label);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);
// Width and height from a PNG file's header; zeros when it is not one.
std::pair<int, int> PngSize(const std::filesystem::path& path);

struct ProcessOptions {
  std::vector<std::string> args;         // args[0] is the program's path
  std::vector<std::string> setEnv;       // "NAME=value", added or replacing
  std::vector<std::string> unsetEnv;     // names left out of the child's environment
  std::filesystem::path stdoutFile;      // required
  std::filesystem::path stderrFile;      // empty: with standard output
  std::filesystem::path stdinFile;       // empty: /dev/null
};

// A child process; stopped (SIGTERM, then SIGKILL) when destroyed.
class ChildProcess {
 public:
  explicit ChildProcess(ProcessOptions options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  // Waits for the exit at most `limit`; the exit status, or -1 when it was
  // killed (by a signal, or by this call after the limit).
  int Wait(std::chrono::duration<double> limit = std::chrono::seconds(60));
  // SIGTERM, a bounded wait, then SIGKILL; the exit status.
  int Stop();
  std::string Stdout() const { return ReadFile(options_.stdoutFile); }
  std::string Stderr() const { return ReadFile(options_.stderrFile.empty() ? options_.stdoutFile : options_.stderrFile); }

 private:
  bool Reap(bool block);
  ProcessOptions options_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs a program to its end (bounded); its exit status.
int RunProcess(ProcessOptions options, std::chrono::duration<double> limit = std::chrono::seconds(120));

// A path from the environment variable `envName` when set, else `builtIn`.
std::string BinaryPath(const char* envName, const char* builtIn);

struct ServerOptions {
  std::string binary;                   // brickfield-server
  std::filesystem::path folder;         // configuration, log, data/
  std::string appProofKey;              // required: the clients sign with it
  unsigned short port = 0;              // 0: a free one the server picks
  std::string database;                 // empty: SQLite in folder/data
  nlohmann::json config = nlohmann::json::object();  // more configuration keys
};

// brickfield-server on loopback, stopped when destroyed.
class ServerProcess {
 public:
  explicit ServerProcess(ServerOptions options);
  // The port once the server listens; 0 when it exited or did not start
  // within 20 seconds.
  unsigned short WaitForPort();
  unsigned short Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Stop() { process_.Stop(); }
  std::string Output() const { return process_.Stdout(); }

 private:
  static ProcessOptions Launch(const ServerOptions& options);
  ChildProcess process_;
  unsigned short port_ = 0;
};

// A loopback port nobody listens on (bound, then released).
unsigned short UnusedPort();

}  // namespace test
