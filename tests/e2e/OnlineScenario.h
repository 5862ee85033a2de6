#pragma once
// Scenarios with several clients started together on data folders of their
// own, read while they run: launching, the room a client shows, the states
// it printed, and the record a fresh start of it fetches.
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Scenario.h"

namespace e2e {

struct OnlineScenario : Scenario {
  using json = nlohmann::json;
  struct Client {
    std::filesystem::path data;
    std::unique_ptr<test::ChildProcess> process;
    std::filesystem::path out, err;
    ClientRun Finish(std::chrono::seconds limit = std::chrono::seconds(150)) {
      ClientRun run;
      run.status = process->Wait(limit);
      run.out = test::ReadFile(out);
      run.err = test::ReadFile(err);
      std::istringstream in(run.out);
      for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        auto j = json::parse(line, nullptr, false);
        run.lines.push_back(j.is_discarded() ? json(line) : j);
      }
      return run;
    }
  };

  int launches = 0;

  // Starts a client on its own data folder `name` with `script`; returns at once.
  Client Launch(const std::string& name, const std::string& script, int seed) {
    Client c;
    c.data = Folder() / name;
    std::filesystem::create_directories(c.data);
    const int n = ++launches;
    std::filesystem::path file = Folder() / (name + "-script-" + std::to_string(n) + ".txt");
    test::WriteFile(file, script);
    c.out = Folder() / (name + "-" + std::to_string(n) + ".out");
    c.err = Folder() / (name + "-" + std::to_string(n) + ".err");
    test::ProcessOptions p;
    p.args = {ClientBinary(), "--headless", "--data-dir", c.data.string(), "--config", ClientConfig().string(),
              "--script", file.string(), "--seed", std::to_string(seed), "--language", "en"};
    p.setEnv = ClientEnvironment();
    p.unsetEnv = {"BRICKFIELD_CLIENT_CONFIG", "BF_FONT"};
    p.stdoutFile = c.out;
    p.stderrFile = c.err;
    c.process = std::make_unique<test::ChildProcess>(p);
    return c;
  }

  ClientRun Run(const std::string& name, const std::string& script, int seed) {
    return Launch(name, script, seed).Finish();
  }

  // A first match is always a bot match: each player surrenders one, so
  // that random matching looks for a person.
  void PlayedOnce(const std::vector<std::string>& names) {
    const std::string script =
        "until-state /record/level 1 20\nuntil-state /dialogs []\ntap \"Bot match\"\nuntil-view Main\n"
        "until-state /match/myProgress/0 NotYet 10\nuntil-state /match/interval false 30\n"
        "key escape\nuntil Cancel 5\ntap Surrender\nuntil-view ShellView 30\n"
        "until-state /record/stats/matchCount 1 20\n";
    std::vector<Client> clients;
    int seed = 100;
    for (const auto& n : names) clients.push_back(Launch(n, script, seed++));
    for (auto& c : clients) {
      auto run = c.Finish();
      ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
  }

  // The record as a fresh start of the client fetches it from the service.
  json StoredRecord(const std::string& name, const std::string& pointer, const std::string& value) {
    auto run = Run(name, "until-state " + pointer + " " + value + " 20\nstate\n", 1);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    json state = run.Last("state");
    return state.is_null() ? json() : state["state"]["record"];
  }


  // Reads a client's output while it runs until a state line shows it in a
  // room; the room's name ("" when it never did within the limit).
  static std::string WaitForRoom(const Client& c, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      std::istringstream in(test::ReadFile(c.out));
      for (std::string line; std::getline(in, line);) {
        auto j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("command", "") == "state" && j["state"]["online"]["inRoom"] == true)
          return j["state"]["online"]["room"].get<std::string>();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }
};


}  // namespace e2e
