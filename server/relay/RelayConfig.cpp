/*
 * Maps the "relay_" keys of a configuration object onto the fields of RelayOptions through one
 * table, kKeys, which holds a key's name, its accepted range and the function that writes its
 * field. ApplyRelayConfig checks and stores the values key by key, then hands the result to
 * CheckRelayOptions, which compares limits that depend on each other. RelayConfigKeys walks the
 * same table, so a key added there is both accepted and listed.
 */
#include "server/relay/RelayConfig.h"

#include <stdexcept>
#include <type_traits>

namespace server {

namespace {

struct Key {
  const char* name;
  double min, max;
  // Reads or writes one field of the options.
  void (*set)(RelayOptions&, double);
};

// Each instantiation is a plain function that fits the table's pointer. The cast drops a fraction
// when the field is integral, so 2.9 becomes 2. A range in kKeys must fit its field's type, since
// converting a double that does not fit is undefined.
template <auto Member>
void SetField(RelayOptions& o, double v) {
  auto& field = o.*Member;
  using T = std::remove_reference_t<decltype(field)>;
  if constexpr (std::is_same_v<T, std::chrono::milliseconds>)
    field = std::chrono::milliseconds(static_cast<std::int64_t>(v));
  else
    field = static_cast<T>(v);
}

constexpr double kMiB = 1024.0 * 1024;

const Key kKeys[] = {
    {"relay_max_message_bytes", 1024, 16 * kMiB, SetField<&RelayOptions::maxMessageBytes>},
    {"relay_max_messages_per_second", 1, 1e7, SetField<&RelayOptions::maxMessagesPerSecond>},
    {"relay_max_clients", 1, 1e7, SetField<&RelayOptions::maxClients>},
    {"relay_max_clients_per_address", 0, 1e7, SetField<&RelayOptions::maxClientsPerAddress>},
    {"relay_max_failed_joins_per_connection", 1, 1e6, SetField<&RelayOptions::maxFailedJoinsPerConnection>},
    {"relay_max_failed_joins_per_address", 1, 1e7, SetField<&RelayOptions::maxFailedJoinsPerAddress>},
    {"relay_max_rooms", 1, 1e7, SetField<&RelayOptions::maxRooms>},
    {"relay_max_players_per_room", 1, 1000, SetField<&RelayOptions::maxPlayersPerRoom>},
    {"relay_max_properties", 0, 1000, SetField<&RelayOptions::maxProperties>},
    {"relay_max_property_key_bytes", 1, 1024, SetField<&RelayOptions::maxPropertyKeyBytes>},
    {"relay_max_property_value_bytes", 16, 16 * kMiB, SetField<&RelayOptions::maxPropertyValueBytes>},
    {"relay_max_properties_bytes", 16, 16 * kMiB, SetField<&RelayOptions::maxPropertiesBytes>},
    {"relay_max_name_bytes", 1, 1024, SetField<&RelayOptions::maxNameBytes>},
    {"relay_max_room_list", 0, 100000, SetField<&RelayOptions::maxRoomList>},
    {"relay_max_queued_bytes", 1024, 1024 * kMiB, SetField<&RelayOptions::maxQueuedBytes>},
    {"relay_max_total_queued_bytes", 1024, 64 * 1024 * kMiB, SetField<&RelayOptions::maxTotalQueuedBytes>},
    {"relay_socket_send_buffer_bytes", 0, 64 * kMiB, SetField<&RelayOptions::socketSendBuffer>},
    {"relay_random_join_scan", 1, 1e7, SetField<&RelayOptions::randomJoinScan>},
    {"relay_ping_interval_ms", 10, 3600e3, SetField<&RelayOptions::pingInterval>},
    {"relay_drop_timeout_ms", 10, 3600e3, SetField<&RelayOptions::dropTimeout>},
    {"relay_max_keep_alive_ms", 0, 3600e3, SetField<&RelayOptions::maxKeepAlive>},
    {"relay_handshake_timeout_ms", 10, 3600e3, SetField<&RelayOptions::handshakeTimeout>},
    {"relay_connect_timeout_ms", 10, 3600e3, SetField<&RelayOptions::connectTimeout>},
    {"relay_room_join_timeout_ms", 10, 24 * 3600e3, SetField<&RelayOptions::roomJoinTimeout>},
};

}  // namespace

void ApplyRelayConfig(const nlohmann::json& file, RelayOptions& options) {
  if (!file.is_object()) return;
  // A bad value throws at once while fields set by earlier keys keep their new values, so the
  // options may be half applied after an exception.
  for (const auto& [key, value] : file.items()) {
    if (key.rfind("relay_", 0) != 0) continue;
    const Key* known = nullptr;
    for (const auto& k : kKeys) {
      if (key == k.name) known = &k;
    }
    if (!known) throw std::runtime_error("unknown key " + key);
    if (!value.is_number()) throw std::runtime_error(key + " must be a number");
    double v = value.get<double>();
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(v >= known->min && v <= known->max)) throw std::runtime_error(key + " is out of range");
    known->set(options, v);
  }
  // Runs after the last key, because limits that depend on each other may come in any order.
  CheckRelayOptions(options);
}

void CheckRelayOptions(const RelayOptions& o) {
  // The largest "joined" message: all properties, every listed name and the
  // room's name escaped at worst, the players, and the frame around them.
  double joined = double(o.maxPropertiesBytes) + double(o.maxProperties) * (6.0 * o.maxPropertyKeyBytes + 3) +
                  6.0 * o.maxNameBytes + 12.0 * o.maxPlayersPerRoom + 256;
  if (joined > double(o.maxMessageBytes))
    throw std::runtime_error("relay_max_message_bytes is too small for a room at the property limits");
  if (o.maxQueuedBytes < o.maxMessageBytes)
    throw std::runtime_error("relay_max_queued_bytes must hold at least one message of relay_max_message_bytes");
  if (o.maxTotalQueuedBytes < o.maxQueuedBytes)
    throw std::runtime_error("relay_max_total_queued_bytes must be at least relay_max_queued_bytes");
}

std::string RelayConfigKeys() {
  std::string out;
  for (const auto& k : kKeys) {
    if (!out.empty()) out += ", ";
    out += k.name;
  }
  return out;
}

}  // namespace server
