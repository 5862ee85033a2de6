#pragma once
// brickfield-server's settings: defaults, then the JSON configuration file
// (--config), then the command-line flags, each overriding the one before.

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/relay/RelayOptions.h"

namespace server {

struct ServerConfig {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;
  // Empty: the SQLite file "brickfield.sqlite3" in dataDir. A path: that
  // SQLite file. "postgresql://...": that PostgreSQL database.
  std::string database;
  std::string dataDir = "data";
  // The app-proof key, inline or in a file; when neither is set, a key is
  // made once and kept in dataDir/app-proof.key.
  std::string appProofKey;
  std::string appProofKeyFile;
  std::size_t bodyLimit = 256 * 1024;
  int threads = 0;      // 0: one per core
  int databasePool = 0;  // 0: one connection per thread
  double createPerMinute = 10;
  double createBurst = 20;
  bool logRequests = true;
  int rankingCacheMs = 1000;  // how long a ranking answer is reused
  int nicknameMax = 20;       // characters
  int phraseMax = 20;         // characters of seText
  // Reverse proxies whose X-Forwarded-For names the client (see WebService).
  std::vector<std::string> trustedProxies;
  // Version record of each environment ("stg", "prod").
  std::map<std::string, nlohmann::ordered_json> versions;

  // --- Listener limits (every connection, HTTP and /relay upgrades) ---
  std::size_t headerLimit = 16 * 1024;      // bytes of headers, and of chunked trailers (431 above)
  int headerTimeoutMs = 10000;              // to send a request's headers (also ends idle keep-alive)
  int requestTimeoutMs = 30000;             // for a whole request once its headers are in
  // Open connections in total; 0: 10 000, or less where the descriptor
  // limit is lower (the relay's clients need descriptors too).
  std::size_t maxConnections = 0;
  std::size_t maxConnectionsPerAddress = 256;  // 0: no cap; trusted proxies are exempt
  // --- App proof ---
  std::size_t proofReplayEntries = 1000000;  // proofs remembered to refuse repeats
  // ---- room relay: every limit and timing, keys "relay_..." (server/relay/RelayConfig.h)
  RelayOptions relay;
};

// Applies a configuration file; throws std::runtime_error naming the fault.
void LoadConfigFile(const std::string& path, ServerConfig& config);

// Applies the command line (a --config file first, then the other flags).
// Returns an exit code when the program should stop (--help, bad flags).
std::optional<int> ParseCommandLine(int argc, char** argv, ServerConfig& config, std::ostream& out,
                                    std::ostream& err);

// Fills config.appProofKey from the file, or makes and stores a new key.
// Returns a line for the start-up log (never the key itself).
std::string ResolveAppProofKey(ServerConfig& config);

std::string UsageText();

}  // namespace server
