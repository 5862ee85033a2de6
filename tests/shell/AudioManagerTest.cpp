// Audio: the volume levels and their stored key, music and effects by name,
// and the error for a missing clip.

#include "ShellFixture.h"
#include "engine/Audio.h"
#include "shell/Const.h"
#include "shell/NullAudioClipException.h"

namespace {
// Replaces the sound device with one that only records what it is told, and registers three clips.
// A name outside these three counts as missing, which the error test relies on.
struct AudioFixture : ShellFixture {
  SilentAudioOutput output;
  AudioManager* audio = nullptr;
  void SetUp() override {
    ShellFixture::SetUp();
    SetAudioOutput(&output);
    for (std::string name : {std::string("Title"), std::string("Main_Random"),
                             Const::SEdictionary.at(Const::SE::ClickButton)}) {
      auto c = std::make_shared<AudioClip>();
      c->name = name;
      Resources::AddClip(name, c);
    }
    audio = engine->Root()->CreateChild("Audio")->AddComponent<AudioManager>();
  }
  void TearDown() override {
    // The output is a member of this fixture, so the audio code must let go of it before the
    // fixture is destroyed.
    SetAudioOutput(nullptr);
    ShellFixture::TearDown();
  }
};
}  // namespace

TEST_F(AudioFixture, FirstReadStoresAndAppliesFullVolume) {
  EXPECT_FALSE(StoredSettings::HasKey("Production-AudioVolume"));
  // Set to a value that no level produces, so that the 1.0 below can only come from the read.
  output.musicVolume = output.effectVolume = 0.5f;
  EXPECT_EQ(AudioManager::Volume(), 3);
  EXPECT_EQ(StoredSettings::GetInt("Production-AudioVolume"), 3);
  EXPECT_FLOAT_EQ(output.musicVolume, 1.0f);
  EXPECT_FLOAT_EQ(output.effectVolume, 1.0f);
  EXPECT_EQ(AudioManager::volume, -1);  // reading does not fill the level
}

TEST_F(AudioFixture, VolumeCyclesThroughFourLevelsAndIsStored) {
  StoredSettings::SetInt("Production-AudioVolume", 2);
  EXPECT_EQ(AudioManager::Volume(), 2);
  EXPECT_FLOAT_EQ(output.effectVolume, 0.4f);
  // Each step goes up one level and wraps from 3 to 0, starting from the stored 2. Levels 0 to 3
  // play at factors 0, 0.1, 0.4 and 1.
  const int expected[] = {3, 0, 1, 2, 3};
  const float factors[] = {1.0f, 0.0f, 0.1f, 0.4f, 1.0f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(AudioManager::UpdateVolume(), expected[i]);
    EXPECT_EQ(StoredSettings::GetInt("Production-AudioVolume"), expected[i]);
    EXPECT_FLOAT_EQ(output.musicVolume, factors[i]);
    EXPECT_FLOAT_EQ(output.effectVolume, factors[i]);
  }
  // A level out of range plays silently.
  EXPECT_FLOAT_EQ(AudioManager::VolumeFactor(7), 0.0f);
  EXPECT_FLOAT_EQ(AudioManager::VolumeFactor(-1), 0.0f);
}

TEST_F(AudioFixture, StoredLevelSurvivesARestart) {
  // Nothing is stored yet, so the step starts from the full level.
  AudioManager::UpdateVolume();  // 3 -> 0
  AudioManager::ResetForTests();  // the program starts again; the file stays
  // Reads the settings from the file again, so the level must have been written to disk and not
  // just kept in memory.
  StoredSettings::ReloadForTests();
  EXPECT_EQ(AudioManager::Volume(), 0);
  EXPECT_FLOAT_EQ(output.musicVolume, 0.0f);
}

TEST_F(AudioFixture, PlaysMusicAndEffectsByName) {
  AudioManager::PlayBGM("Title");
  EXPECT_EQ(output.music, "Title");
  EXPECT_TRUE(output.musicLoops);
  EXPECT_EQ(AudioManager::clip->name, "Title");
  AudioManager::PlayOneShot(Const::SEdictionary.at(Const::SE::ClickButton));
  // The same effect twice gives two entries: effects are added to each other, while music has one
  // current clip.
  AudioManager::PlayOneShot(Const::SEdictionary.at(Const::SE::ClickButton));
  EXPECT_EQ(output.effects.size(), 2u);
  EXPECT_EQ(output.effects[0], "Button_click_pixta_33986379");
}

TEST_F(AudioFixture, MissingClipsRaiseWithTheirText) {
  AudioManager::PlayBGM("Title");
  try {
    // This name was not registered by the fixture. The music that was playing is dropped before
    // the error is raised, so the failed call ends "Title" too.
    AudioManager::PlayBGM("Main_SuddenDeath");
    FAIL() << "expected NullAudioClipException";
  } catch (const NullAudioClipException& e) {
    EXPECT_EQ(e.Message(), "Main_SuddenDeath");
    // The text is a fixed sentence, a full-width space and the type name, followed by a colon and
    // the clip name.
    EXPECT_STREQ(e.what(), "AudioClipがNullです。\u3000NullAudioClipException: Main_SuddenDeath");
  }
  // The music player is left without a clip.
  EXPECT_EQ(output.music, "");
  EXPECT_EQ(AudioManager::CurrentBGM(), "");
  EXPECT_THROW(AudioManager::PlayOneShot("no_such_clip"), NullAudioClipException);
  try {
    // A null clip has no name to report, so the message is empty and the text ends without the
    // colon.
    AudioManager::PlayOneShot(std::shared_ptr<const AudioClip>());
    FAIL();
  } catch (const NullAudioClipException& e) {
    EXPECT_EQ(e.Message(), "");
    EXPECT_STREQ(e.what(), "AudioClipがNullです。\u3000NullAudioClipException");
  }
}

// The last value is 20, and counting from 0 that makes 21 names. A new sound needs both a value
// and an entry in the dictionary, and changes these numbers.
TEST(SoundEffectNames, EveryValueHasItsClipName) {
  EXPECT_EQ(Const::SEdictionary.size(), 21u);
  EXPECT_EQ(Const::SEdictionary.at(Const::SE::LevelUp), "Levelup_pixta_33982829");
  EXPECT_EQ(Const::SEdictionary.at(Const::SE::AlertModal), "modal_popup");
  EXPECT_EQ(Const::SEdictionary.at(Const::SE::BattleResultPopup), "battle_result_popup");
  EXPECT_EQ(static_cast<int>(Const::SE::BattleResultPopup), 20);
}
