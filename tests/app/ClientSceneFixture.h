#pragma once
// The client program's scene, headless, in a fresh data folder and over a
// fake HTTP transport that the test answers. Restart() stops the app and
// starts it again with what it stored.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ServiceTestSupport.h"
#include "app/ClientScene.h"
#include "engine/DataFolder.h"
#include "engine/Engine.h"
#include "engine/JsonRecord.h"
#include "engine/StoredSettings.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/http/Http.h"
#include "platform/AnalyticsManager.h"
#include "services/ApiManager.h"
#include "services/AppEnvironment.h"
#include "services/ServiceConfig.h"
#include "services/User.h"
#include "shell/AudioManager.h"
#include "shell/ModalManager.h"
#include "shell/ViewCatalog.h"

namespace apptest {

// A service answer carrying a record with this id.
inline std::string Envelope(const std::string& id) {
  ReceiveData d;
  d.user.id = id;
  d.user.salt = "salt";
  return Json::Dump(d);
}

inline std::map<std::string, std::string> Tokens(const std::string& suffix) {
  return {{"access-token", "token-" + suffix}, {"client", "client-" + suffix}, {"uid", "uid-" + suffix}};
}

class ClientScene : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::path(::testing::TempDir()) /
             ("bf-client-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    DataFolder::SetPath(folder.string());
    // The configuration comes from the test's folder, never the caller's.
    ::unsetenv("BRICKFIELD_CLIENT_CONFIG");
    Start();
  }
  void TearDown() override {
    Stop();
    ViewCatalog::ResetForTests();
    DataFolder::ResetForTests();
    std::filesystem::remove_all(folder);
  }

  // The app starts: settings read from the folder, a new scene.
  void Start() {
    StoredSettings::ResetForTests();
    StoredSettings::SetFilePath((folder / "settings.json").string());
    AnalyticsManager::SetOutputPath((folder / "analytics.jsonl").string());
    Http::SetTransport(&transport);
    AudioManager::RegisterSilentClips();
    engine = std::make_unique<Engine>(backend);
    ::ClientScene::Build(*engine);
  }
  // The app ends: the scene and every process-wide record go.
  void Stop() {
    engine.reset();
    ::ClientScene::ResetForTests();
    User::ResetForTests();
    ApiManager::ResetForTests();
    ServiceConfig::ResetForTests();
    AppEnvironment::ResetForTests();
    AnalyticsManager::ResetForTests();
    Http::ResetForTests();
    StoredSettings::ResetForTests();
    transport = test::FakeTransport();
  }
  void Restart() {
    Stop();
    Start();
  }

  void Run(double seconds) { backend.RunSeconds(*engine, seconds); }
  bool Tap(const std::string& path) { return backend.Tap(*engine, path); }
  std::optional<std::string> Read(const std::string& path) { return backend.ReadText(*engine, path); }

  // The analytics lines written so far.
  std::vector<nlohmann::json> AnalyticsLines() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(folder / "analytics.jsonl");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  std::filesystem::path folder;
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  test::FakeTransport transport;

 private:
  static inline int counter_ = 0;
};

}  // namespace apptest
