/*
 * Keeps clips in one map keyed by their name, built on first use, from which lookups and lists are
 * served.
 */
#include "ui/AudioClipRegistry.h"

#include <map>

namespace {
std::map<std::string, AudioClip>& Store() {
  static std::map<std::string, AudioClip> clips;
  return clips;
}
}  // namespace

void AudioClipRegistry::Register(AudioClip clip) {
  std::string name = clip.name;
  Store()[name] = std::move(clip);
}

// The pointer leads into the map: it survives the adding of other clips, shows the new clip after
// a Register of the same name, and dangles after ResetForTests.
const AudioClip* AudioClipRegistry::Find(const std::string& name) {
  auto it = Store().find(name);
  return it == Store().end() ? nullptr : &it->second;
}

std::vector<AudioClip> AudioClipRegistry::Clips(const std::vector<std::string>& names) {
  std::vector<AudioClip> out;
  for (const auto& n : names)
    if (const AudioClip* c = Find(n)) out.push_back(*c);
  return out;
}

// Skips known names, so real clips registered earlier keep their samples.
void AudioClipRegistry::RegisterPlaceholders(const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (!Find(n)) {
      AudioClip placeholder;
      placeholder.name = n;
      Register(std::move(placeholder));
    }
}

void AudioClipRegistry::ResetForTests() { Store().clear(); }
