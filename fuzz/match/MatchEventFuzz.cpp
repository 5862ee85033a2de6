// Fuzzing target: what another device may send during a match, as this
// client applies it. The input is lines of JSON, one step each:
//   {"c": code, "s": 1 (this device) or 2 (the other), "d": payload, "t": relay stamp}
//   {"p": room properties, "n": puzzle number, "a": when both had answered, "now": server time}
// on a match whose package (a fixed generated one) is installed and whose
// first puzzle started at 90000. A payload "@answer:MS" stands for the other
// device's true solve of the first puzzle after MS ms (so that seeds reach
// the checks past the placement). Whatever comes, nothing throws, the records
// keep their shape, the other player's solve counts only with a placement
// that covers the field, nothing applies after a refusal, and a start time
// is believed only near the moment both had answered, and never ahead of now.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "match/Progress.h"
#include "match/Timer.h"
#include "match/core/GameMode.h"
#include "online/MatchEventManager.h"
#include "online/OnlineMatchGameManager.h"
#include "online/relay/RelayWire.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/PuzzleRule.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "puzzle/UsedBlocks.h"
#include "services/User.h"

namespace {

using nlohmann::json;
using PS = Progress::ProgressStatus;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_match: %s\n", what);
    std::abort();
  }
}

const std::vector<std::string>& Package() {
  static const std::vector<std::string> texts = [] {
    RandomMatchPuzzleData::SetTimeOfDayClock([] { return std::int32_t{12345678}; });
    std::vector<std::string> t = RandomMatchPuzzleData::CreatePuzzlePackageToSend();
    RandomMatchPuzzleData::ResetForTests();
    return t;
  }();
  return texts;
}

// The other device's true solve of the first puzzle, `elapsed` ms in.
json TrueSolve(int elapsed) {
  json placement = json::array();
  for (const auto& piece : PuzzleData::CurrentPuzzleData->PiecePackage) {
    const Answer& a = piece->Answers.front();
    placement.push_back(json{a.direction, a.x, a.y});
  }
  return json{false, elapsed, 0, placement};
}

void NewMatch() {
  MatchEventManager::ResetForTests();
  User::CurrentOpponentUser.reset();
  RandomMatchPuzzleData::CastReceivedPuzzlePackage(Package());
  PuzzleData::SetCurrentPuzzle(PuzzleData::CurrentPuzzlePackage.front());
  Progress::Initialize();
  Timer::Initialize();
  Timer::SetTimerMode(Timer::TimerMode::Normal);
  Timer::ResetLocalStartTimerStamp(90000);
  UsedBlocks::Initialize();
}

// The placement a solve carries, when it has one of the right form.
bool Placement(const json& d, std::vector<Answer>& out) {
  if (!d.is_array() || d.size() != 4 || !d[3].is_array()) return false;
  for (const auto& p : d[3]) {
    if (!p.is_array() || p.size() != 3) return false;
    for (const auto& v : p)
      if (!v.is_number_integer()) return false;
    out.emplace_back(p[0].get<int>(), p[1].get<int>(), p[2].get<int>());
  }
  return true;
}

// A whole number of a step, `otherwise` when it holds none.
std::int64_t Int(const json& step, const char* key, std::int64_t otherwise) {
  auto it = step.find(key);
  if (it == step.end() || !it->is_number_integer()) return otherwise;
  return it->is_number_unsigned() ? static_cast<std::int64_t>(it->get<std::uint64_t>() & 0x7fffffffffffffffULL)
                                  : it->get<std::int64_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    GameMode::ChangeGameMode(GameMode::Mode::FriendMatchMode);
    User self;
    self.id = "me";
    User::Self = self;
    return true;
  }();
  (void)ready;
  NewMatch();
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  const MatchEventManager::Seat seat{1, 1, 95000};
  bool refused = false;
  for (std::string line; std::getline(lines, line);) {
    json step = json::parse(line, nullptr, false);
    if (!step.is_object()) continue;
    if (step.contains("p")) {
      const auto number = static_cast<int>(Int(step, "n", 1));
      const auto answered = static_cast<std::int32_t>(Int(step, "a", 0));
      const auto now = static_cast<std::int32_t>(Int(step, "now", 0));
      const json props = step["p"];
      OnlineMatchGameManager::StartVerdict v =
          OnlineMatchGameManager::StartOfNextPuzzle(props, number, answered, now);
      if (v.kind == OnlineMatchGameManager::StartVerdict::Start) {
        const std::int32_t off = RelayWire::WrapDiff(v.start, answered);
        Expect(off <= OnlineMatchGameManager::StartWaitMilliseconds &&
                   off >= -OnlineMatchGameManager::StartWindowMilliseconds &&
                   RelayWire::WrapDiff(v.start, now) <= OnlineMatchGameManager::StartWindowMilliseconds,
               "a start far from the moment both had answered, or in the future, was believed");
      }
      continue;
    }
    RelayEvent e;
    e.Code = static_cast<std::uint8_t>(Int(step, "c", 0) & 0xff);
    e.Sender = static_cast<int>(Int(step, "s", 2) & 0xffff);
    e.CustomData = step.contains("d") ? step["d"] : json();
    if (e.CustomData.is_string() && e.CustomData.get_ref<const std::string&>().rfind("@answer:", 0) == 0)
      e.CustomData = TrueSolve(std::atoi(e.CustomData.get_ref<const std::string&>().c_str() + 8));
    e.ServerTimestamp = static_cast<std::int32_t>(Int(step, "t", 0));
    const PS before = Progress::OpponentCurrentStatus();
    MatchEventManager::Outcome outcome;
    try {
      outcome = MatchEventManager::Apply(e, seat);
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "fuzz_match: Apply threw: %s\n", ex.what());
      std::abort();
    }
    if (refused) Expect(outcome == MatchEventManager::Outcome::Ignored, "an event applied after a refusal");
    if (outcome == MatchEventManager::Outcome::Refused) refused = true;
    Expect(Progress::myProgressArray.size() == 5 && Progress::opponentProgressArray.size() == 5,
           "the progress lost its shape");
    Expect(Timer::myCompletedTimeList.size() <= 6 && Timer::opponentCompletedTimeList.size() <= 6,
           "more outcomes than puzzles");
    if (e.Code == 1 && e.Sender == 2 && before == PS::NotYet && Progress::OpponentCurrentStatus() == PS::Clear) {
      std::vector<Answer> placement;
      Expect(Placement(e.CustomData, placement), "a solve without a placement counted");
      const auto& puzzle = *PuzzleData::CurrentPuzzleData;
      Expect(IsSolution(*puzzle.BombDistributionTable, puzzle.PiecePackage, placement),
             "a solve whose placement is no solution counted");
    }
    if (e.Code == 4 && outcome == MatchEventManager::Outcome::Applied) {
      Expect(User::CurrentOpponentUser.has_value() && User::CurrentOpponentUser->salt.empty(), "the record kept a salt");
      Expect(User::Self && User::Self->id == "me", "the player's own record changed");
    }
  }
  return 0;
}
