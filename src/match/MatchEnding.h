#pragma once
// What each way of ending a match writes into the player's record, in the
// order the record expects (the average answer time is folded in before the
// solved count grows), and then sends. Reads Progress and Timer; without a
// player record nothing is written or sent.

class MatchEnding {
 public:
  // Handed to the result animations before the record changes.
  struct Outcome {
    int levelBefore = 1;
    int expBefore = 0;
    int totalEXP = 0;
    bool isWin = false;
  };

  // Random or bot match finished: match count and streaks by the result,
  // average answer time, solved and tried counts, then EXP, level, rating
  // and the send.
  static Outcome FinishRandomOrBotMatch();
  // Random or bot match retired: a loss in the statistics (streak reset) and
  // for the rating, the puzzles played so far counted, no EXP.
  static Outcome RetireRandomOrBotMatch();
  // Friend match finished: its own win/loss count, EXP and level, the send;
  // no rating and no other statistics.
  static Outcome FinishFriendMatch();
  // Friend match retired: a friend-match loss, the send.
  static Outcome RetireFriendMatch();

 private:
  static Outcome Before(int totalEXP, bool isWin);
  static void CountPuzzles();
};
