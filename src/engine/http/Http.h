#pragma once
// The process-wide HTTP client: one transport (libcurl unless a test puts
// another in), polled once per frame from the main thread. Every completion
// runs on the main thread from that poll; nothing blocks the frame.
//
//   Http::Send({"GET", url}, [](const HttpResponse& r) { ... });
//   Http::DownloadImage(url, [](std::shared_ptr<const Sprite> s) { ... });
//
// The frame loop polls through an HttpPump component (or any caller of
// Http::Poll(); a second call in the same frame does nothing).

#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Sprite.h"
#include "engine/http/HttpTransport.h"

class Http {
 public:
  static HttpTransport& Transport();
  // Replaces the transport (not owned); nullptr restores libcurl.
  static void SetTransport(HttpTransport* transport);

  static HttpRequestId Send(HttpRequest request, HttpCallback onComplete);
  static void Cancel(HttpRequestId id);

  // Moves transfers on; at most once per frame (by Time::frameCount).
  static void Poll();
  // Moves transfers on whatever the frame (tools and tests without frames).
  static void PollNow();

  // GETs an image (PNG or JPEG) without custom headers. `onFinish` gets the
  // decoded sprite; it is not called when the download fails or the data is
  // not an image (`onError`, if given, gets the reason).
  static HttpRequestId DownloadImage(const std::string& url, std::function<void(std::shared_ptr<const Sprite>)> onFinish,
                                     std::function<void(const std::string&)> onError = {});

  // PNG or JPEG bytes to a sprite; nullptr when they are not an image.
  static std::shared_ptr<Sprite> DecodeImage(const std::string& bytes, const std::string& path = "");

  static void ResetForTests();
};

// Polls the HTTP client every frame.
class HttpPump : public Component {
 public:
  void Update() override { Http::Poll(); }
};
