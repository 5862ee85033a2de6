#pragma once
// The relay's message decoder: one client text frame in, either a checked
// request (every field of the right type and within the limits) or the
// refusal to send back. Pure: no room state, no locks, so it runs before any
// room is touched and can be fuzzed on its own.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/relay/RelayOptions.h"

namespace server {

enum class RelayOp { Unknown, Ping, Connect, Pause, Resume, Create, Join, JoinRandom, Leave, SetProps, SetRoom, Event, RoomList };

struct RelayRequest {
  RelayOp op = RelayOp::Unknown;
  std::string opName;  // as sent, for the "req" of a refusal
  std::optional<nlohmann::json> echo;      // ping: "c"
  std::string text;                        // connect: appVersion; create (may be empty), join: room name
  std::optional<std::int64_t> keepAlive;   // connect, pause: already capped by the server's maximum
  int maxPlayers = 0;                      // create: room size (0: the largest); joinRandom: 0 for any
  bool visible = true, open = true;        // create
  std::optional<bool> setOpen, setVisible;  // setRoom
  nlohmann::json props = nlohmann::json::object();   // create: initial properties (nulls dropped); setProps: changes
  std::optional<nlohmann::json> expect;    // joinRandom, setProps: an object when given
  std::vector<std::string> lobbyProps;     // create
  bool createIfNone = false;               // joinRandom: make the room when none fits
  int code = 0;                            // event
  bool toAll = false;                      // event
  std::string data = "null";               // event: the payload as JSON text

  // Operations that need "connect" first.
  bool NeedsConnect() const {
    return op == RelayOp::Create || op == RelayOp::Join || op == RelayOp::JoinRandom || op == RelayOp::Leave ||
           op == RelayOp::SetProps || op == RelayOp::SetRoom || op == RelayOp::Event || op == RelayOp::RoomList;
  }
};

struct RelayDecoded {
  bool ok = false;
  bool hasOp = false;    // the message had a string "op" (shows a paused client is back)
  RelayRequest request;  // op and opName are set whenever "op" could be read, also on refusal
  int code = 0;          // refusal: RelayCode
  std::string message;
};

RelayDecoded DecodeRelayMessage(std::string_view text, const RelayOptions& options);

// JSON text as the relay sends it (invalid UTF-8 replaced, never thrown).
std::string DumpJson(const nlohmann::json& value);

// Empty when the properties respect the limits, else the reason.
std::string CheckRelayProperties(const nlohmann::json& properties, const RelayOptions& options);

}  // namespace server
