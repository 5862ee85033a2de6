// Generated sounds: every clip name the game plays exists with audible,
// bounded samples, and the SDL_mixer output plays them (on SDL's dummy
// audio driver, so no sound card is needed).

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "engine/Resources.h"
#include "engine/sdl/SdlAudioOutput.h"
#include "content/audio/GeneratedSounds.h"

namespace {
float Peak(const AudioClip& c) {
  float p = 0;
  for (float s : c.samples) p = std::max(p, std::fabs(s));
  return p;
}
}  // namespace

TEST(GeneratedSounds, EveryClipNameIsAudibleAndBounded) {
  Resources::ResetForTests();
  GeneratedSounds::Register();
  ASSERT_EQ(GeneratedSounds::EffectNames().size(), 21u);
  ASSERT_EQ(GeneratedSounds::MusicNames().size(), 5u);
  for (const auto& name : GeneratedSounds::EffectNames()) {
    auto clip = Resources::LoadClip(name);
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip->name, name);
    EXPECT_GT(Peak(*clip), 0.2f) << name;
    EXPECT_LE(Peak(*clip), 1.0f) << name;
    EXPECT_GT(clip->Length(), 0.02f) << name;
    EXPECT_LT(clip->Length(), 2.0f) << name;  // effects are short
  }
  for (const auto& name : GeneratedSounds::MusicNames()) {
    auto clip = Resources::LoadClip(name);
    ASSERT_TRUE(clip) << name;
    EXPECT_GT(Peak(*clip), 0.2f) << name;
    EXPECT_LE(Peak(*clip), 1.0f) << name;
    EXPECT_GT(clip->Length(), 8.0f) << name;  // a loop of eight bars
  }
  EXPECT_EQ(Resources::LoadClip("Title2"), nullptr);
  EXPECT_EQ(Resources::LoadClip("no_such_clip"), nullptr);
  // Deterministic: the same clip twice is the same sound.
  EXPECT_EQ(GeneratedSounds::Make("GetScore")->samples, GeneratedSounds::Make("GetScore")->samples);
  Resources::ResetForTests();
}

// Made ahead on a worker thread: the store hands out that same sound, once.
TEST(GeneratedSounds, MusicMadeAheadIsTheSameClipAndIsMadeOnce) {
  Resources::ResetForTests();
  GeneratedSounds::Register();
  GeneratedSounds::MakeSoon("Title");
  auto first = Resources::LoadClip("Title");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "Title");
  EXPECT_EQ(first->samples, GeneratedSounds::Make("Title")->samples);
  EXPECT_EQ(Resources::LoadClip("Title"), first);
  // The other music is still made on first use.
  EXPECT_GT(Resources::LoadClip("Tutorial")->Length(), 8.0f);
  Resources::ResetForTests();
}

TEST(SdlAudioOutput, PlaysMusicAndOverlappingEffectsOnTheDummyDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto out = SdlAudioOutput::Open();
  ASSERT_TRUE(out) << SDL_GetError();
  auto music = GeneratedSounds::Make("Title");
  auto tick = GeneratedSounds::Make("timer_tick");
  out->SetMusicVolume(0.4f);
  out->SetEffectVolume(0.1f);
  out->PlayMusic(*music, true);
  // More overlapping effects than channels: the output grows, never fails.
  for (int i = 0; i < 40; ++i) out->PlayEffect(*tick);
  out->PlayMusic(*music, true);  // again: restarts
  AudioClip empty;
  empty.name = "silent";
  out->PlayEffect(empty);  // a clip without samples plays nothing
  out->StopMusic();
  out.reset();
  unsetenv("SDL_AUDIODRIVER");
}
