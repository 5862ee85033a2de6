// brickfield-seed: fills a game service's database with made-up players, so
// that the rankings have something to show (a staging service, a
// demonstration, a test of the ranking screen with many rows). The players
// are ordinary records of the current rating month and solo week; nobody
// can sign in as one (their token hashes are of random tokens nobody knows).
//
//   brickfield-seed --data-dir DIR [--database DB] [--players N] [--env stg|prod|both] [--seed S]
//
// Run it while the service is stopped or idle: the records go in with one
// transaction per thousand players.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "server/http/Crypto.h"
#include "server/http/Terms.h"
#include "server/http/UserRecord.h"
#include "server/store/Store.h"

namespace {

constexpr const char* kUsage =
    "usage: brickfield-seed --data-dir DIR [--database DB] [--players N] [--env stg|prod|both] [--seed S]\n"
    "  --data-dir DIR   the service's data folder (its SQLite file lies there unless --database says otherwise)\n"
    "  --database DB    SQLite file path or postgresql://... address, as the service's --database\n"
    "  --players N      how many players to add (1 to 1000000, default 1000)\n"
    "  --env ENV        which environment's data: stg, prod or both (default both)\n"
    "  --seed S         the same seed makes the same nicknames, levels, ratings and points (default 1)\n";

// The characters' ids; every eleventh player has one no character has, as
// an old or a newer client might have stored.
constexpr std::array<const char*, 10> kIcons = {"Amber",  "Basil",  "Cobalt", "Dune",   "Ember",
                                               "Flint",  "Garnet", "Hazel",  "Indigo", "Juniper"};

bool ReadInt(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty() || text.size() > 18) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  out = v;
  return true;
}

std::vector<server::UserRow> MakePlayers(int count, int from, std::mt19937& rng, const std::string& month,
                                         const std::string& week) {
  std::vector<server::UserRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = from; i < from + count; ++i) {
    server::UserRow row;
    row.id = server::crypto::RandomUuid();
    row.client = server::crypto::RandomHex(16);
    row.tokenHash = server::crypto::Sha256Hex(server::crypto::RandomToken(32));
    server::Json rec = server::UserRecord::Create(row.id, server::crypto::RandomHex(16), month, week);
    rec["nickname"] = "Seeded " + std::to_string(i + 1);
    rec["icon_id"] = i % 11 == 10 ? "Zeppelin" : kIcons[static_cast<std::size_t>(i) % kIcons.size()];
    rec["level"] = 2 + static_cast<int>(rng() % 299);
    rec["exp"] = static_cast<int>(rng() % 1000000);
    rec["rating"]["rating"] = 1501 + static_cast<int>(rng() % 1000);
    rec["stats"]["soloModeProgress"]["point"] = 1 + static_cast<int>(rng() % 9000);
    rec["stats"]["pointInTotal"] = 1 + static_cast<int>(rng() % 90000);
    server::UserRecord::FillRow(rec, row);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  server::StoreOptions options;
  options.poolSize = 1;
  bool haveDataDir = false;
  long long players = 1000, seed = 1;
  std::vector<std::string> envs = {"stg", "prod"};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "brickfield-seed: " << arg << " needs a value\n" << kUsage;
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--data-dir") {
      options.dataDir = value;
      haveDataDir = true;
    } else if (arg == "--database") {
      options.database = value;
    } else if (arg == "--players") {
      if (!ReadInt(value, 1, 1000000, players)) {
        std::cerr << "brickfield-seed: --players is a whole number from 1 to 1000000, not '" << value << "'\n";
        return 2;
      }
    } else if (arg == "--seed") {
      if (!ReadInt(value, 0, 4294967295LL, seed)) {
        std::cerr << "brickfield-seed: --seed is a whole number from 0, not '" << value << "'\n";
        return 2;
      }
    } else if (arg == "--env") {
      if (value == "both") {
        envs = {"stg", "prod"};
      } else if (value == "stg" || value == "prod") {
        envs = {value};
      } else {
        std::cerr << "brickfield-seed: --env is stg, prod or both, not '" << value << "'\n";
        return 2;
      }
    } else {
      std::cerr << "brickfield-seed: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (!haveDataDir && options.database.rfind("postgres", 0) != 0) {
    std::cerr << "brickfield-seed: --data-dir is needed for an SQLite database\n" << kUsage;
    return 2;
  }
  try {
    auto store = server::OpenStore(options);
    const auto now = std::chrono::system_clock::now();
    const std::string month = server::RatingTerm(now), week = server::SoloTerm(now);
    for (const std::string& env : envs) {
      std::mt19937 rng(static_cast<std::uint32_t>(seed));
      constexpr int kBatch = 1000;
      for (int from = 0; from < players; from += kBatch) {
        const int count = static_cast<int>(std::min<long long>(kBatch, players - from));
        store->InsertMany(env, MakePlayers(count, from, rng, month, week));
      }
      std::cout << "brickfield-seed: " << players << " players added to " << env << " (" << month << ", week of "
                << week << ") in " << store->Describe() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "brickfield-seed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
