/*
 * Mixes notes by addition into one mono float buffer whose length the constructor fixes; parts of
 * a note outside it are dropped. Normalise scales the whole mix, so it belongs after the last Add
 * and before ToClip, which copies the buffer. The noise generator's state carries over from one
 * note to the next, so the order of noise notes affects the result.
 */
#include "content/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

Synth::Synth(float seconds) : samples_(static_cast<std::size_t>(std::max(0.0f, seconds) * SampleRate), 0.0f) {}

// Twelve steps double the frequency: Pitch(12) is 880, Pitch(-12) is 220.
float Synth::Pitch(int semitones) { return 440.0f * std::pow(2.0f, semitones / 12.0f); }

void Synth::Add(const Note& n) {
  int begin = static_cast<int>(n.start * SampleRate);
  int count = static_cast<int>(n.length * SampleRate);
  if (count <= 0) return;
  double phase = 0;
  float f1 = n.freqEnd > 0 ? n.freqEnd : n.freq;
  // Most notes hold their pitch: pow(1, u) is exactly 1, so skipping it
  // gives the same samples for a fraction of the work.
  const float ratio = f1 / n.freq;
  const bool glides = ratio != 1.0f;
  for (int i = 0; i < count; ++i) {
    int at = begin + i;
    // A note starting before zero loses its head but keeps its envelope timing, since t counts
    // from the note's own start.
    if (at < 0) continue;
    if (at >= static_cast<int>(samples_.size())) break;
    float t = static_cast<float>(i) / SampleRate;
    float u = static_cast<float>(i) / count;
    // Exponential glide sounds natural for pitch sweeps.
    double f = glides ? n.freq * std::pow(ratio, u) : n.freq;
    if (n.vibrato > 0) f *= std::pow(2.0, n.vibrato / 12.0 * std::sin(kTwoPi * 6 * t));
    // Adding up the phase keeps the wave continuous while the pitch moves; at 440 Hz each sample
    // advances about 0.02 of a cycle.
    phase += f / SampleRate;
    phase -= std::floor(phase);
    float v = 0;
    switch (n.wave) {
      case Wave::Sine: v = static_cast<float>(std::sin(kTwoPi * phase)); break;
      case Wave::Triangle: v = static_cast<float>(4 * std::fabs(phase - 0.5) - 1); break;
      case Wave::Square: v = phase < 0.5 ? 0.6f : -0.6f; break;
      case Wave::Saw: v = static_cast<float>(2 * phase - 1) * 0.6f; break;
      case Wave::Noise:
        // Unsigned overflow wraps by definition here. The shift drops the low bits, which repeat
        // soonest in such a generator, and the 16 kept bits map to -1 up to just under 1.
        noise_ = noise_ * 1103515245u + 12345u;
        v = ((noise_ >> 9) & 0xFFFF) / 32768.0f - 1;
        break;
    }
    float remaining = n.length - t;
    float env = 1;
    if (t < n.attack) env = t / std::max(n.attack, 1e-4f);
    // Multiplied in, so that both ramps apply where they overlap in a note shorter than attack
    // plus release.
    if (remaining < n.release) env *= std::max(0.0f, remaining / std::max(n.release, 1e-4f));
    // A gentle decay over the note keeps plucks and bells lively.
    env *= 1.0f - 0.5f * u;
    samples_[static_cast<std::size_t>(at)] += v * env * n.gain;
  }
}

void Synth::Normalise(float target) {
  float peak = 0;
  for (float s : samples_) peak = std::max(peak, std::fabs(s));
  // A silent buffer stays as it is; dividing by a peak of zero would fill it with invalid values.
  if (peak <= 1e-6f) return;
  float k = target / peak;
  for (float& s : samples_) s *= k;
}

std::shared_ptr<AudioClip> Synth::ToClip(const std::string& name) const {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = SampleRate;
  clip->channels = 1;
  clip->samples = samples_;
  return clip;
}
