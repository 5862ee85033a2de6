#pragma once
// The relay's keys of the server's configuration file: every limit and timing
// of RelayOptions, under names starting with "relay_".
#include <nlohmann/json.hpp>
#include <string>

#include "server/relay/RelayOptions.h"

namespace server {

// Applies the "relay_..." keys of a configuration file object; throws
// std::runtime_error naming the key at fault. Other keys are left alone.
void ApplyRelayConfig(const nlohmann::json& file, RelayOptions& options);

// Throws std::runtime_error when the limits contradict each other (a room
// whose "joined" message could not be sent within the message size).
void CheckRelayOptions(const RelayOptions& options);

// The keys, for the usage text.
std::string RelayConfigKeys();

}  // namespace server
