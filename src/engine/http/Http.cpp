/*
 * Gives the process one HTTP client behind static methods and turns downloaded bytes into sprites.
 * Calls go to the override when one is set, else to a libcurl transport made on first use, and
 * completions arrive while that transport is polled. DownloadImage() chains Send(), a status check
 * and DecodeImage().
 */
#include "engine/http/Http.h"

#include <stb/stb_image.h>

#include <memory>

#include "engine/Time.h"
#include "engine/http/CurlTransport.h"

namespace {

HttpTransport* g_override = nullptr;
std::unique_ptr<CurlTransport> g_curl;
std::int64_t g_lastPolledFrame = -1;

}  // namespace

HttpTransport& Http::Transport() {
  if (g_override) return *g_override;
  if (!g_curl) g_curl = std::make_unique<CurlTransport>();
  return *g_curl;
}

void Http::SetTransport(HttpTransport* transport) { g_override = transport; }

HttpRequestId Http::Send(HttpRequest request, HttpCallback onComplete) {
  return Transport().Send(std::move(request), std::move(onComplete));
}

void Http::Cancel(HttpRequestId id) { Transport().Cancel(id); }

void Http::Poll() {
  if (g_lastPolledFrame == Time::frameCount) return;
  // Marked before polling, so a completion callback that calls Poll() again returns at once
  // instead of nesting.
  g_lastPolledFrame = Time::frameCount;
  Transport().Poll();
}

void Http::PollNow() { Transport().Poll(); }

std::shared_ptr<Sprite> Http::DecodeImage(const std::string& bytes, const std::string& path) {
  // The 64 MiB bound also keeps the size within the int that stb_image takes.
  if (bytes.empty() || bytes.size() > 64u * 1024 * 1024) return nullptr;
  int w = 0, h = 0, channels = 0;
  // Reads the header alone, so the pixel limit below applies before anything is decoded; 4096 x
  // 4096 is the largest square that passes.
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                             &channels))
    return nullptr;
  // Refuse pictures whose pixels would not fit in memory sensibly.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > 16LL * 1024 * 1024) return nullptr;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->path = path;
  sprite->width = w;
  sprite->height = h;
  sprite->pixels.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < sprite->pixels.size(); ++i) {
    const stbi_uc* p = pixels + i * 4;
    // Red goes in the top byte and alpha in the lowest: opaque red becomes 0xFF0000FF.
    sprite->pixels[i] = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
  }
  stbi_image_free(pixels);
  return sprite;
}

HttpRequestId Http::DownloadImage(const std::string& url, std::function<void(std::shared_ptr<const Sprite>)> onFinish,
                                  std::function<void(const std::string&)> onError) {
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  // The url is copied into the callback, which runs after this call has returned.
  return Send(std::move(request), [url, onFinish = std::move(onFinish),
                                   onError = std::move(onError)](const HttpResponse& response) {
    if (response.connectionError) {
      if (onError) onError(response.errorText);
      return;
    }
    if (response.statusCode != 200) {
      if (onError) onError("status " + std::to_string(response.statusCode));
      return;
    }
    auto sprite = DecodeImage(response.body, url);
    if (!sprite) {
      if (onError) onError("not an image");
      return;
    }
    if (onFinish) onFinish(sprite);
  });
}

void Http::ResetForTests() {
  g_override = nullptr;
  g_curl.reset();
  g_lastPolledFrame = -1;
}
