/*
 * Plays clips through SDL_mixer, with channel 0 kept for music and the others for effects. Open()
 * starts the device and records the format it really got; ChunkFor() converts a clip to that
 * format on first use and stores the result in the clip. Clips can therefore outlive the output,
 * and g_open tells their chunks how to free themselves.
 */
#include "engine/sdl/SdlAudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Debug.h"
#include "engine/Sprite.h"

namespace {
constexpr int kMusicChannel = 0;
constexpr int kMaxChannels = 64;
bool g_open = false;
}  // namespace

// SDL_mixer plays straight from `data` without copying it, so both must live together. The
// destructor body runs before `data` is released, and Mix_FreeChunk stops any channel still
// playing the chunk.
struct SdlAudioOutput::Chunk {
  std::vector<Uint8> data;
  Mix_Chunk* chunk = nullptr;
  ~Chunk() {
    // After the device closed there is nothing left that could play it.
    if (chunk && g_open) Mix_FreeChunk(chunk);
    else if (chunk) SDL_free(chunk);
  }
};

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::LogWarning(std::string("audio: no sound system (") + SDL_GetError() + "); playing silently");
    return nullptr;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Debug::LogWarning(std::string("audio: no sound device (") + Mix_GetError() + "); playing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
  Mix_QuerySpec(&out->frequency_, &out->format_, &out->deviceChannels_);
  Mix_AllocateChannels(out->channels_);
  // Reserving the first channel keeps effects played on "any free channel" from taking the music's
  // place.
  Mix_ReserveChannels(1);
  g_open = true;
  return out;
}

SdlAudioOutput::~SdlAudioOutput() {
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  g_open = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The returned pointer is owned by the clip's cache. A failed conversion stores nothing, so the
// next play tries again.
SdlAudioOutput::Chunk* SdlAudioOutput::ChunkFor(const AudioClip& clip) {
  if (clip.backendCache) return static_cast<Chunk*>(clip.backendCache.get());
  if (clip.samples.empty() || clip.sampleRate <= 0 || clip.channels <= 0 || clip.channels > 8) return nullptr;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, static_cast<Uint8>(clip.channels), clip.sampleRate, format_,
                        static_cast<Uint8>(deviceChannels_), frequency_) < 0)
    return nullptr;
  auto chunk = std::make_shared<Chunk>();
  std::size_t bytes = clip.samples.size() * sizeof(float);
  cvt.len = static_cast<int>(bytes);
  // SDL converts in place, so the buffer needs room for the largest intermediate step, which can
  // exceed the final length.
  chunk->data.resize(bytes * std::max(cvt.len_mult, 1));
  std::copy_n(reinterpret_cast<const Uint8*>(clip.samples.data()), bytes, chunk->data.data());
  cvt.buf = chunk->data.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
  Uint32 length = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
  chunk->data.resize(length);
  chunk->chunk = Mix_QuickLoad_RAW(chunk->data.data(), length);
  if (!chunk->chunk) return nullptr;
  clip.backendCache = chunk;
  return chunk.get();
}

void SdlAudioOutput::PlayMusic(const AudioClip& clip, bool loop) {
  // Halting comes first, so the old music stops even when the new clip cannot be converted.
  Mix_HaltChannel(kMusicChannel);
  if (Chunk* c = ChunkFor(clip)) Mix_PlayChannel(kMusicChannel, c->chunk, loop ? -1 : 0);
}

void SdlAudioOutput::StopMusic() { Mix_HaltChannel(kMusicChannel); }

void SdlAudioOutput::PlayEffect(const AudioClip& clip) {
  Chunk* c = ChunkFor(clip);
  if (!c) return;
  if (Mix_PlayChannel(-1, c->chunk, 0) >= 0) return;
  // Every effect channel is busy: grow, then try once more.
  if (channels_ >= kMaxChannels) return;
  int old = channels_;
  channels_ = std::min(kMaxChannels, channels_ * 2);
  Mix_AllocateChannels(channels_);
  // Added channels start at SDL_mixer's full volume, so they are given the current effect volume.
  // Growth goes from 16 to 32 to 64, after which an effect that finds no free channel is dropped.
  for (int ch = old; ch < channels_; ++ch) Mix_Volume(ch, effectVolume_);
  Mix_PlayChannel(-1, c->chunk, 0);
}

void SdlAudioOutput::SetMusicVolume(float volume) {
  Mix_Volume(kMusicChannel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void SdlAudioOutput::SetEffectVolume(float volume) {
  // The value is kept for channels added later; 0.5 becomes 64 of 128. The loop starts at 1 to
  // leave the music alone.
  effectVolume_ = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  for (int ch = 1; ch < channels_; ++ch) Mix_Volume(ch, effectVolume_);
}
