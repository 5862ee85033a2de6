#pragma once
// The keys of the `state` command that exist in the client today:
//   "clock"   the game's UTC time, "2027-03-23T12:00:00.050Z"
//   "view"    the name of the view on screen (null before the first)
//   "dialogs" open dialogs, oldest first (not those already closing):
//             [{"name": "MessageModal", "texts": ["Error", "...", "OK"]}]
//   "texts"   the texts drawn on screen, back to front
//   "mode"    the game mode ("TutorialMode", "SoloPlayMode", ...)
//   "record"  the player's record (null until it arrived): id, nickname,
//             level, exp, rating, stats, soloProgress
//   "puzzle"  the field on screen (null without one): rows, cols, cleared,
//             pieces [{"index", "type", "placed", "row", "col", "turns"}] and
//             the first answer's place of each piece [{"row","col","turns"}
//             or null for a piece the answer leaves out]
// Match layers add theirs through ScriptState (engine/headless/ScriptState.h).

class Engine;

namespace StateProviders {
// Registers the keys above (again: replaces them).
void Install(const Engine& engine);
// "match" (puzzle index, both progress arrays, sudden-death statuses,
// whether it is decided, whether a sequence runs, the remaining time and the
// timer mode) and "opponent" (nickname, level): the match records, which stay
// after a match for the result and review screens. The game registers them
// with its screens.
void InstallMatchKeys();
// The quarter turns a piece shows for an answer's direction.
int TurnsOfDirection(int direction);
}  // namespace StateProviders
