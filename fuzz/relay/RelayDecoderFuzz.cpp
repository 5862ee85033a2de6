// Fuzz target: one relay text frame through DecodeRelayMessage, at the
// default limits and at small ones. Besides not crashing, what the decoder
// accepts must hold what the relay relies on afterwards.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "online/relay/RelayWire.h"
#include "server/relay/RelayMessage.h"

namespace {

// Unlike assert, this still checks when NDEBUG is defined, and abort is what a fuzzing engine
// records as a crash together with its input.
void Require(bool ok) {
  if (!ok) std::abort();
}

// The bounds are read from the same options the decoder was given, so the pair must stay together:
// checking against other limits would abort on valid requests.
void Check(std::string_view text, const server::RelayOptions& options) {
  server::RelayDecoded d = server::DecodeRelayMessage(text, options);
  if (!d.ok) {
    // A refusal needs both a nonzero code and a message, and even then the operation name it
    // carries is bounded, however long the frame's own was.
    Require(d.code != 0 && !d.message.empty());
    Require(d.request.opName.size() <= 32);
    return;
  }
  const server::RelayRequest& r = d.request;
  Require(r.op != server::RelayOp::Unknown);
  switch (r.op) {
    case server::RelayOp::Connect:
      Require(!r.text.empty() && r.text.size() <= options.maxNameBytes);
      // Connect must come out with a keep-alive value set, while Pause below may leave it out;
      // when present, both obey the same range.
      Require(r.keepAlive && *r.keepAlive >= 0 && *r.keepAlive <= options.maxKeepAlive.count());
      break;
    case server::RelayOp::Pause:
      Require(!r.keepAlive || (*r.keepAlive >= 0 && *r.keepAlive <= options.maxKeepAlive.count()));
      break;
    case server::RelayOp::Create:
      Require(r.text.size() <= options.maxNameBytes);
      Require(r.maxPlayers >= 1 && r.maxPlayers <= options.maxPlayersPerRoom);
      Require(server::CheckRelayProperties(r.props, options).empty());
      Require(r.lobbyProps.size() <= options.maxProperties);
      for (const auto& [key, value] : r.props.items()) Require(!value.is_null());
      break;
    case server::RelayOp::JoinRandom:
      Require(r.expect && r.expect->is_object() && r.maxPlayers >= 0);
      break;
    case server::RelayOp::SetProps:
      // Twice the limit, so with the small options up to four entries pass here, while the loop
      // looks at keys alone: null values, refused for Create, are accepted.
      Require(r.props.is_object() && r.props.size() <= 2 * options.maxProperties);
      for (const auto& [key, value] : r.props.items())
        Require(!key.empty() && key.size() <= options.maxPropertyKeyBytes);
      Require(!r.expect || r.expect->is_object());
      break;
    case server::RelayOp::Event: {
      Require(r.code >= 0 && r.code <= 255);
      // The payload is relayed as text: it must be JSON the clients can read.
      Require(RelayWire::DepthWithin(r.data));
      // With exceptions turned off, a parse failure comes back as a discarded value, which the
      // next line turns into an abort.
      auto again = nlohmann::json::parse(r.data, nullptr, false);
      Require(!again.is_discarded());
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const server::RelayOptions defaults;
  // Tight limits let short inputs reach the boundaries: a five-byte name already exceeds
  // maxNameBytes here, but is far too short to test a large limit.
  static const server::RelayOptions small = [] {
    server::RelayOptions o;
    o.maxNameBytes = 4;
    o.maxProperties = 2;
    o.maxPropertyKeyBytes = 3;
    o.maxPropertyValueBytes = 16;
    o.maxPropertiesBytes = 32;
    o.maxPlayersPerRoom = 3;
    o.maxKeepAlive = std::chrono::milliseconds(5);
    return o;
  }();
  Check(text, defaults);
  Check(text, small);
  return 0;
}
