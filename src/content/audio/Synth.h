#pragma once
// A tiny synthesiser for the game's generated sounds: notes with simple
// waves and envelopes mixed into a mono buffer. Deterministic: the same
// call gives the same samples on every machine.

#include <memory>
#include <string>
#include <vector>

#include "engine/Sprite.h"

class Synth {
 public:
  enum class Wave { Sine, Triangle, Square, Saw, Noise };
  struct Note {
    float start = 0;        // seconds
    float length = 0.1f;    // seconds, envelope included
    float freq = 440;       // Hz at the start
    float freqEnd = 0;      // Hz at the end (0: same as freq)
    Wave wave = Wave::Sine;
    float gain = 0.3f;
    float attack = 0.005f;  // seconds
    float release = 0.05f;  // seconds (exponential-ish tail)
    float vibrato = 0;      // depth in semitones (6 Hz)
  };

  static constexpr int SampleRate = 22050;

  explicit Synth(float seconds);
  void Add(const Note& note);
  // A semitone step from A4 (440 Hz): Pitch(0) = 440, Pitch(3) = C5.
  static float Pitch(int semitonesFromA4);
  // Scales so that the loudest sample is `target`: every clip peaks at
  // the same level, and overlapping notes never clip.
  void Normalise(float target = 0.8f);
  std::shared_ptr<AudioClip> ToClip(const std::string& name) const;
  const std::vector<float>& Samples() const { return samples_; }

 private:
  std::vector<float> samples_;
  unsigned noise_ = 0x12345678u;
};
