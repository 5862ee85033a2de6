#include "server/config/ServerConfig.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "server/http/Crypto.h"
#include "server/relay/RelayConfig.h"

namespace server {

namespace {

using Json = nlohmann::ordered_json;

const char* kVersionFields[] = {"latest_app_version_ios", "latest_app_version_android", "updated_date",
                                "relay_matching"};

Json DefaultVersion() {
  return Json{{"latest_app_version_ios", "0.0"},
              {"latest_app_version_android", "0.0"},
              {"updated_date", ""},
              // The match wire: 2 since a solve carries its placement. Raised with
              // every change of the wire, together with the latest app versions,
              // so that builds of the earlier wire update before they meet.
              {"relay_matching", "2"}};
}

Json CheckVersion(const Json& v, const std::string& where) {
  if (!v.is_object()) throw std::runtime_error(where + " must be an object");
  Json out = Json::object();
  for (const char* field : kVersionFields) {
    auto it = v.find(field);
    if (it == v.end() || !it->is_string()) throw std::runtime_error(where + "." + field + " must be a string");
    out[field] = *it;
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned short ParsePort(const std::string& text) {
  std::size_t used = 0;
  int port = -1;
  try {
    port = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  if (used != text.size() || port < 0 || port > 65535) throw std::runtime_error("bad port " + text);
  return static_cast<unsigned short>(port);
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string UsageText() {
  return "usage: brickfield-server [options]\n"
         "\n"
         "  --config FILE      JSON configuration file (flags override it)\n"
         "  --address ADDR     address to listen on (default 127.0.0.1)\n"
         "  --port PORT        port to listen on (default 8080; 0 picks a free one)\n"
         "  --database DB      SQLite file path (default brickfield.sqlite3 in the data folder)\n"
         "                     or postgresql://user:password@host:port/dbname\n"
         "  --data-dir DIR     data folder (default ./data)\n"
         "  --help             this text\n"
         "\n"
         "Configuration file keys: address, port, database, data_dir, app_proof_key, app_proof_key_file,\n"
         "body_limit, threads, database_pool, create_per_minute, create_burst, ranking_cache_ms, nickname_max,\n"
         "phrase_max, trusted_proxies, log_requests, header_limit, header_timeout_ms, request_timeout_ms,\n"
         "max_connections, max_connections_per_address, proof_replay_entries,\n"
         "version ({\"stg\": {...}, \"prod\": {...}} or one record for both; each with latest_app_version_ios,\n"
         "latest_app_version_android, updated_date, relay_matching).\n"
         "Room relay keys (numbers; see docs/relay-protocol.md): " + RelayConfigKeys() + ".\n"
         "Without an app proof key the server makes one in DATA_DIR/app-proof.key; the app must be built\n"
         "with the same key.\n";
}

void LoadConfigFile(const std::string& path, ServerConfig& config) {
  Json j;
  try {
    j = Json::parse(ReadFile(path));
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(path + " is not valid JSON: " + e.what());
  }
  if (!j.is_object()) throw std::runtime_error(path + " must hold a JSON object");
  auto text = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_string()) throw std::runtime_error(std::string(key) + " must be a string");
    out = j[key].get<std::string>();
  };
  auto number = [&](const char* key, auto& out, double min, double max) {
    if (!j.contains(key)) return;
    if (!j[key].is_number()) throw std::runtime_error(std::string(key) + " must be a number");
    double v = j[key].get<double>();
    if (v < min || v > max) throw std::runtime_error(std::string(key) + " is out of range");
    out = static_cast<std::remove_reference_t<decltype(out)>>(v);
  };
  text("address", config.address);
  if (j.contains("port")) {
    int port = 0;
    number("port", port, 0, 65535);
    config.port = static_cast<unsigned short>(port);
  }
  text("database", config.database);
  text("data_dir", config.dataDir);
  text("app_proof_key", config.appProofKey);
  text("app_proof_key_file", config.appProofKeyFile);
  number("body_limit", config.bodyLimit, 1024, 64.0 * 1024 * 1024);
  number("threads", config.threads, 0, 1024);
  number("database_pool", config.databasePool, 0, 1024);
  number("create_per_minute", config.createPerMinute, 0.001, 1e9);
  number("create_burst", config.createBurst, 1, 1e9);
  number("ranking_cache_ms", config.rankingCacheMs, 0, 3600 * 1000);
  number("nickname_max", config.nicknameMax, 1, 200);
  number("phrase_max", config.phraseMax, 1, 200);
  number("header_limit", config.headerLimit, 1024, 1024.0 * 1024);
  number("header_timeout_ms", config.headerTimeoutMs, 100, 600000);
  number("request_timeout_ms", config.requestTimeoutMs, 100, 3600000);
  number("max_connections", config.maxConnections, 0, 10000000);
  number("max_connections_per_address", config.maxConnectionsPerAddress, 0, 10000000);
  number("proof_replay_entries", config.proofReplayEntries, 1000, 100000000);
  if (j.contains("trusted_proxies")) {
    const Json& list = j["trusted_proxies"];
    if (!list.is_array()) throw std::runtime_error("trusted_proxies must be a list of addresses");
    config.trustedProxies.clear();
    for (const auto& a : list) {
      if (!a.is_string()) throw std::runtime_error("trusted_proxies must be a list of addresses");
      config.trustedProxies.push_back(a.get<std::string>());
    }
  }
  if (j.contains("log_requests")) {
    if (!j["log_requests"].is_boolean()) throw std::runtime_error("log_requests must be true or false");
    config.logRequests = j["log_requests"].get<bool>();
  }
  if (j.contains("version")) {
    const Json& v = j["version"];
    if (v.is_object() && (v.contains("stg") || v.contains("prod"))) {
      for (const char* env : {"stg", "prod"}) {
        if (v.contains(env)) config.versions[env] = CheckVersion(v[env], std::string("version.") + env);
      }
    } else {
      Json one = CheckVersion(v, "version");
      config.versions["stg"] = one;
      config.versions["prod"] = one;
    }
  }

  // ---- room relay keys
  ApplyRelayConfig(nlohmann::json::parse(j.dump()), config.relay);
}

std::optional<int> ParseCommandLine(int argc, char** argv, ServerConfig& config, std::ostream& out,
                                    std::ostream& err) {
  try {
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        out << UsageText();
        return 0;
      }
      if (arg == "--config") {
        if (i + 1 >= argc) throw std::runtime_error("--config needs a value");
        LoadConfigFile(argv[i + 1], config);
      }
    }
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--config") {
        value();
      } else if (arg == "--address") {
        config.address = value();
      } else if (arg == "--port") {
        config.port = ParsePort(value());
      } else if (arg == "--database") {
        config.database = value();
      } else if (arg == "--data-dir") {
        config.dataDir = value();
      } else {
        throw std::runtime_error("unknown argument " + arg);
      }
    }
  } catch (const std::exception& e) {
    err << "brickfield-server: " << e.what() << " (see --help)\n";
    return 2;
  }
  for (const char* env : {"stg", "prod"}) {
    if (!config.versions.count(env)) config.versions[env] = DefaultVersion();
  }
  return std::nullopt;
}

std::string ResolveAppProofKey(ServerConfig& config) {
  if (!config.appProofKey.empty()) return "app proof key from the configuration file";
  std::string path = config.appProofKeyFile;
  if (path.empty()) {
    path = config.dataDir + "/app-proof.key";
    if (!std::filesystem::exists(path)) {
      std::filesystem::create_directories(config.dataDir);
      // Made readable by the owner only, before the key goes in.
      std::ofstream create(path, std::ios::binary);
      create.close();
      ::chmod(path.c_str(), 0600);
      std::ofstream write(path, std::ios::binary | std::ios::trunc);
      write << crypto::RandomHex(32) << "\n";
      write.close();
      if (!write) throw std::runtime_error("cannot write " + path);
      config.appProofKey = Trim(ReadFile(path));
      return "app proof key made and kept in " + path;
    }
  }
  config.appProofKey = Trim(ReadFile(path));
  if (config.appProofKey.size() < 16) throw std::runtime_error("the app proof key in " + path + " is too short");
  return "app proof key from " + path;
}

}  // namespace server
