#pragma once
// What both ends of the relay connection agree on: return codes, limits that
// the client checks before sending, the wrap-safe clock arithmetic and a
// nesting check run before any JSON text is parsed. Header-only so that the
// server can use it without linking the client.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace RelayCode {
// Returned in "error" messages (field "code"); see docs/relay-protocol.md.
constexpr int Ok = 0;
constexpr int RoomNotFound = 32758;         // join by name: no room of that name in this lobby
constexpr int RoomFull = 32765;             // join by name: every seat is taken
constexpr int RoomClosed = 32764;           // join by name: the room's open flag is off
constexpr int RoomNameTaken = 32766;        // create: a room of that name exists in this lobby
constexpr int NoMatchFound = 32760;         // join at random: no open, visible room fits
constexpr int ServerFull = 32757;           // create: the server holds its maximum of rooms
constexpr int LimitExceeded = 32750;        // a name, property or count is over the server's limits
constexpr int PropertyCheckFailed = 32749;  // property update: expected values did not match
constexpr int BadRequest = 32752;           // malformed message, unknown operation or bad field
constexpr int NotAllowed = 32753;           // operation not allowed in the current state
constexpr int RateLimited = 32751;          // too many messages in the last second
}  // namespace RelayCode

namespace RelayWire {

// Deepest nesting of arrays and objects a message may have.
constexpr int MaxDepth = 16;

// True when `text` nests arrays/objects no deeper than `maxDepth`. Runs over
// the raw text (strings skipped) so that hostile input never reaches the
// recursive parts of a JSON library.
inline bool DepthWithin(std::string_view text, int maxDepth = MaxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (ch == '\\')
        escaped = true;
      else if (ch == '"')
        inString = false;
      continue;
    }
    if (ch == '"')
      inString = true;
    else if (ch == '[' || ch == '{') {
      if (++depth > maxDepth) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

// The server clock is a 32-bit signed millisecond counter that wraps; these
// keep the arithmetic modular (no signed overflow).
inline std::int32_t WrapAdd(std::int32_t t, std::int64_t deltaMs) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(deltaMs));
}
// b − a on the wrapping clock, correct while the true gap is below 2^31 ms.
inline std::int32_t WrapDiff(std::int32_t b, std::int32_t a) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
}

}  // namespace RelayWire
