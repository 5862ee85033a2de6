/*
 * Builds sound effects and music by adding notes to a Synth and turning the result into a named
 * clip. Make looks a name up among the songs first and then among the effect recipes. Register
 * offers Make for each listed name, while MakeSoon starts the work on another thread and registers
 * a provider that waits for it. The recipe tables and the name lists are kept separately and must
 * agree.
 */
#include "content/audio/GeneratedSounds.h"

#include <functional>
#include <future>
#include <map>

#include "engine/Resources.h"
#include "content/audio/Synth.h"

namespace GeneratedSounds {
namespace {
using W = Synth::Wave;
using N = Synth::Note;

// Semitones counted from A4, the same scale as Song::key; 12 more is an octave higher.
float P(int s) { return Synth::Pitch(s); }

// Notes one after another, `step` seconds apart.
void Run(Synth& s, float at, float step, std::initializer_list<int> pitches, W wave, float gain, float length) {
  float t = at;
  for (int p : pitches) {
    // `length` does not depend on `step`, so notes may overlap: with step 0.08 and length 0.14
    // each one sounds 0.06 seconds into the next.
    s.Add({t, length, P(p), 0, wave, gain, 0.004f, length * 0.6f});
    t += step;
  }
}

// A bell: a sine with two soft overtones and a long tail.
void Bell(Synth& s, float at, int pitch, float gain, float length) {
  // The overtones at 2.76 and 5.4 times the pitch are not whole multiples, which is what makes it
  // sound like metal. They are quieter and last 70% and 50% as long, so the tone grows purer as it
  // fades.
  s.Add({at, length, P(pitch), 0, W::Sine, gain, 0.002f, length * 0.9f});
  s.Add({at, length * 0.7f, P(pitch) * 2.76f, 0, W::Sine, gain * 0.25f, 0.002f, length * 0.6f});
  s.Add({at, length * 0.5f, P(pitch) * 5.4f, 0, W::Sine, gain * 0.1f, 0.002f, length * 0.4f});
}

// Renders the named recipe, trims it and returns null for an unknown name.
std::shared_ptr<AudioClip> Effect(const std::string& name) {
  // Built once, on the first call; C++ makes that start-up step wait for other threads, which
  // matters because MakeSoon can get here from its own thread. Times are in seconds and should end
  // within the 1.6 second buffer below; the longest recipe ends at 1.4.
  static const std::map<std::string, std::function<void(Synth&)>> recipes{
      {"Levelup_pixta_33982829", [](Synth& s) {
         // Six notes 0.08 apart take 0.48 seconds, and the two bells come in at that moment.
         Run(s, 0, 0.08f, {3, 7, 10, 15, 19, 22}, W::Square, 0.16f, 0.14f);
         Bell(s, 0.48f, 27, 0.3f, 0.6f);
         Bell(s, 0.48f, 22, 0.2f, 0.6f);
       }},
      {"Piece_move_up_pixta_81317018", [](Synth& s) { s.Add({0, 0.07f, 520, 900, W::Sine, 0.45f, 0.003f, 0.04f}); }},
      {"put_piece_pixta_44792485", [](Synth& s) {
         s.Add({0, 0.11f, 190, 80, W::Sine, 0.7f, 0.002f, 0.08f});
         s.Add({0, 0.03f, 2000, 0, W::Noise, 0.18f, 0.001f, 0.025f});
       }},
      {"Piece_move_back_pixta_81316993", [](Synth& s) { s.Add({0, 0.14f, 700, 330, W::Triangle, 0.45f, 0.004f, 0.08f}); }},
      {"rotate_piece_pixta_80879070", [](Synth& s) {
         s.Add({0, 0.035f, 820, 0, W::Square, 0.14f, 0.002f, 0.02f});
         s.Add({0.035f, 0.045f, 1100, 0, W::Square, 0.14f, 0.002f, 0.03f});
       }},
      {"Opponent_cutin_pixta_34052908", [](Synth& s) {
         s.Add({0, 0.35f, 300, 3000, W::Noise, 0.22f, 0.05f, 0.2f});
         // The chord enters at 0.28 while the noise lasts until 0.35, so the two overlap.
         for (int p : {-2, 2, 5}) s.Add({0.28f, 0.45f, P(p), 0, W::Saw, 0.16f, 0.005f, 0.3f});
       }},
      {"timer_tick", [](Synth& s) { s.Add({0, 0.03f, 1500, 1200, W::Square, 0.22f, 0.001f, 0.02f}); }},
      {"Matching_pixta_77762995", [](Synth& s) {
         // Two rings of two bells each, starting at 0, 0.12, 0.36 and 0.48.
         for (int i = 0; i < 2; ++i) {
           Bell(s, i * 0.36f, 7, 0.3f, 0.3f);
           Bell(s, i * 0.36f + 0.12f, 14, 0.3f, 0.3f);
         }
       }},
      {"LiveResult_pixta_68275571", [](Synth& s) {
         // The run's three notes return as a held chord, with 10 added as the octave of -2.
         Run(s, 0, 0.1f, {-2, 2, 5}, W::Square, 0.15f, 0.12f);
         for (int p : {-2, 2, 5, 10}) s.Add({0.32f, 0.6f, P(p), 0, W::Triangle, 0.16f, 0.01f, 0.4f});
       }},
      {"live_result_win_pixta_34024541", [](Synth& s) {
         Run(s, 0, 0.12f, {3, 7, 10}, W::Square, 0.17f, 0.14f);
         for (int p : {3, 7, 10, 15}) s.Add({0.38f, 0.9f, P(p), 0, W::Square, 0.1f, 0.01f, 0.5f, 0.15f});
         s.Add({0.38f, 0.9f, P(-9), 0, W::Triangle, 0.3f, 0.01f, 0.5f});
         Bell(s, 0.38f, 27, 0.12f, 0.8f);
       }},
      {"live_result_lose_pixta_33982829", [](Synth& s) {
         // Three falling semitones at 0, 0.2 and 0.4; the long closing notes start at 0.6, where a
         // fourth step would be.
         Run(s, 0, 0.2f, {10, 9, 8}, W::Triangle, 0.3f, 0.22f);
         s.Add({0.6f, 0.8f, P(7), P(5), W::Triangle, 0.3f, 0.01f, 0.5f, 0.3f});
         s.Add({0.6f, 0.8f, P(-17), 0, W::Sine, 0.3f, 0.01f, 0.5f});
       }},
      {"GetScore", [](Synth& s) {
         s.Add({0, 0.07f, P(14), 0, W::Square, 0.18f, 0.002f, 0.02f});
         s.Add({0.07f, 0.25f, P(19), 0, W::Square, 0.18f, 0.002f, 0.18f});
       }},
      {"Button_click_pixta_33986379", [](Synth& s) { s.Add({0, 0.05f, 1050, 760, W::Sine, 0.5f, 0.001f, 0.035f}); }},
      {"Button_cancel_pixta_77066245", [](Synth& s) {
         s.Add({0, 0.05f, 620, 0, W::Triangle, 0.4f, 0.002f, 0.02f});
         s.Add({0.05f, 0.07f, 420, 0, W::Triangle, 0.4f, 0.002f, 0.05f});
       }},
      {"countDown_pixta_79927317", [](Synth& s) { s.Add({0, 0.18f, P(12), 0, W::Square, 0.2f, 0.003f, 0.08f}); }},
      {"clear_puzzle", [](Synth& s) {
         Run(s, 0, 0.05f, {10, 15, 19, 22, 27}, W::Triangle, 0.3f, 0.12f);
         Bell(s, 0.25f, 31, 0.15f, 0.5f);
       }},
      {"get_first_medal", [](Synth& s) {
         Bell(s, 0, 15, 0.3f, 0.7f);
         Bell(s, 0.12f, 22, 0.25f, 0.7f);
       }},
      {"get_second_medal", [](Synth& s) {
         Bell(s, 0, 19, 0.28f, 0.8f);
         Bell(s, 0.1f, 22, 0.24f, 0.8f);
         Bell(s, 0.2f, 27, 0.22f, 0.8f);
       }},
      {"modal_popup", [](Synth& s) { s.Add({0, 0.09f, 320, 680, W::Sine, 0.45f, 0.004f, 0.05f}); }},
      {"start_battle_pixta_84456293", [](Synth& s) {
         s.Add({0, 0.5f, 90, 45, W::Sine, 0.6f, 0.002f, 0.4f});
         s.Add({0, 0.3f, 800, 200, W::Noise, 0.2f, 0.002f, 0.25f});
         for (int p : {-9, -5, -2, 3}) s.Add({0.12f, 0.55f, P(p), 0, W::Saw, 0.12f, 0.01f, 0.35f});
         s.Add({0.12f, 0.55f, P(-2), P(10), W::Square, 0.08f, 0.01f, 0.3f});
       }},
      {"battle_result_popup", [](Synth& s) {
         Bell(s, 0, 10, 0.3f, 0.4f);
         Bell(s, 0.1f, 17, 0.3f, 0.5f);
       }},
  };
  auto it = recipes.find(name);
  if (it == recipes.end()) return nullptr;
  Synth s(1.6f);
  it->second(s);
  // Trim the silent tail so short effects stay short.
  const auto& samples = s.Samples();
  std::size_t end = samples.size();
  while (end > 0 && std::abs(samples[end - 1]) < 1e-4f) --end;
  s.Normalise();
  auto clip = s.ToClip(name);
  // Keeps at least one sample, then a hundredth of a second more. When the sound runs up to the
  // buffer's end, the resize adds silence instead of cutting.
  clip->samples.resize(std::max<std::size_t>(end, 1) + Synth::SampleRate / 100);
  return clip;
}

// --- Music: eight bars over a four-chord progression -------------------
struct Song {
  float bpm;
  int key;                         // semitones from A4 of the tonic
  // May hold fewer entries than there are bars, since they repeat, but neither the list nor a
  // chord may be empty: both sizes are used as divisors.
  std::vector<std::vector<int>> chords;  // chord tones above the key, per bar
  bool drive;                      // eighth-note bass, busier drums
  W lead;
};

// Lays pad, bass, arpeggio and drums over each other bar by bar in a buffer exactly eight bars
// long. At 100 bpm a beat is 0.6 seconds, a bar 2.4 and the clip 19.2.
std::shared_ptr<AudioClip> Music(const std::string& name, const Song& song) {
  const float beat = 60.0f / song.bpm, bar = beat * 4;
  const int bars = 8;
  Synth s(bar * bars);
  for (int b = 0; b < bars; ++b) {
    // Four chords over eight bars play through twice.
    const auto& chord = song.chords[b % song.chords.size()];
    float t0 = b * bar;
    // Pad: the chord held softly through the bar.
    for (int tone : chord) s.Add({t0, bar * 0.98f, P(song.key + tone - 12), 0, W::Sine, 0.07f, 0.08f, 0.25f});
    // Bass: root on the beats (or eighths when driving).
    int steps = song.drive ? 8 : 4;
    for (int i = 0; i < steps; ++i) {
      float step = bar / steps;
      // The bass takes the chord's first tone, so the order inside a chord matters. It sounds two
      // octaves below the written tone.
      s.Add({t0 + i * step, step * 0.8f, P(song.key + chord[0] - 24), 0, W::Triangle, 0.28f, 0.005f, step * 0.4f});
    }
    // Arpeggio: chord tones an octave up, in eighths.
    for (int i = 0; i < 8; ++i) {
      // The index keeps running when the octave is added at i = 4. {0, 4, 7} gives 0, 4, 7, 0 and
      // then 16, 19, 12, 16.
      int tone = chord[static_cast<std::size_t>(i) % chord.size()] + (i >= 4 ? 12 : 0);
      s.Add({t0 + i * beat / 2, beat * 0.4f, P(song.key + tone), 0, song.lead, 0.07f, 0.004f, beat * 0.3f});
    }
    // Drums: kick on 1 and 3 (every beat when driving), hat on the offbeats.
    for (int i = 0; i < 4; ++i) {
      if (song.drive || i % 2 == 0) s.Add({t0 + i * beat, 0.14f, 130, 45, W::Sine, 0.45f, 0.001f, 0.1f});
      s.Add({t0 + i * beat + beat / 2, 0.04f, 6000, 0, W::Noise, 0.06f, 0.001f, 0.03f});
    }
  }
  s.Normalise(0.7f);
  return s.ToClip(name);
}

// The table lives until the program ends, so references into it stay valid. Tones may be negative
// for chords below the key.
const std::map<std::string, Song>& Songs() {
  // Chords as tones above the key: I = {0,4,7}, IV = {5,9,12}, V = {7,11,14},
  // vi = {9,12,16}, minor i = {0,3,7}...
  static const std::map<std::string, Song> songs{
      {"Title", {100, 3, {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}}, false, W::Triangle}},
      {"Main_Random", {132, 0, {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -1, 2}}, false, W::Square}},
      {"Main_ChallengeMode", {120, -4, {{0, 4, 7}, {9, 12, 16}, {5, 9, 12}, {7, 11, 14}}, false, W::Square}},
      {"Tutorial", {92, -2, {{0, 4, 7}, {5, 9, 12}, {0, 4, 7}, {7, 11, 14}}, false, W::Sine}},
      {"Main_SuddenDeath", {160, -7, {{0, 3, 7}, {1, 5, 8}, {0, 3, 7}, {-1, 2, 7}}, true, W::Saw}},
  };
  return songs;
}
}  // namespace

// These must match the keys in Effect: a recipe not listed here is not registered by Register, and
// a listed name without a recipe makes Make return null.
std::vector<std::string> EffectNames() {
  return {"Levelup_pixta_33982829", "Piece_move_up_pixta_81317018", "put_piece_pixta_44792485",
          "Piece_move_back_pixta_81316993", "rotate_piece_pixta_80879070", "Opponent_cutin_pixta_34052908",
          "timer_tick", "Matching_pixta_77762995", "LiveResult_pixta_68275571", "live_result_win_pixta_34024541",
          "live_result_lose_pixta_33982829", "GetScore", "Button_click_pixta_33986379", "Button_cancel_pixta_77066245",
          "countDown_pixta_79927317", "clear_puzzle", "get_first_medal", "get_second_medal", "modal_popup",
          "start_battle_pixta_84456293", "battle_result_popup"};
}

std::vector<std::string> MusicNames() { return {"Title", "Main_Random", "Main_ChallengeMode", "Tutorial", "Main_SuddenDeath"}; }

// A name found in both tables would give the song.
std::shared_ptr<AudioClip> Make(const std::string& name) {
  if (auto it = Songs().find(name); it != Songs().end()) return Music(name, it->second);
  return Effect(name);
}

void Register() {
  for (const auto& n : EffectNames()) Resources::RegisterClipProvider(n, [](const std::string& name) { return Make(name); });
  for (const auto& n : MusicNames()) Resources::RegisterClipProvider(n, [](const std::string& name) { return Make(name); });
}

// std::async copies `name`, so the caller's string may go away at once. The future is shared
// because the provider must be copyable and may be asked more than once, while a plain future
// gives its result a single time.
void MakeSoon(const std::string& name) {
  // Make() only reads constant tables, so it may run beside the main thread.
  std::shared_future<std::shared_ptr<AudioClip>> made = std::async(std::launch::async, Make, name).share();
  // get() blocks until the clip is finished, so an early request waits for the running work
  // instead of starting it again. An exception thrown in Make comes out here.
  Resources::RegisterClipProvider(name, [made](const std::string&) -> std::shared_ptr<const AudioClip> { return made.get(); });
}

}  // namespace GeneratedSounds
