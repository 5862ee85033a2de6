#pragma once
// What a script's `state` command reports: one JSON object, one member per
// key, each filled by a provider that the layer owning the data registers.
// The client program registers the shell's keys ("view", "dialogs",
// "texts", "mode", "record", "puzzle"); a match layer adds its own (for
// instance "match" with the puzzle index, both progress arrays, the sudden
// death statuses and the timer, "opponent" with name and level) while it
// runs, and removes them when it ends:
//
//   ScriptState::Set("match", [this] { return nlohmann::json{{"puzzleIndex", index}}; });
//   ...
//   ScriptState::Remove("match");
//
// Providers are called on the main thread between frames; they only read.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ScriptState {

using Provider = std::function<nlohmann::json()>;

// Adds the provider of `key`, or replaces the one already there.
void Set(const std::string& key, Provider provider);
void Remove(const std::string& key);
bool Has(const std::string& key);
std::vector<std::string> Keys();

// Every provider's value under its key. A provider that throws gives
// {"error": "..."} under its key instead of ending the run.
nlohmann::json Collect();

void ResetForTests();

}  // namespace ScriptState
