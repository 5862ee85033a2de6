// The libcurl transport against a loopback server: methods, bodies, headers,
// refused connections, and image decoding.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LoopbackHttpServer.h"
#include "engine/http/CurlTransport.h"
#include "engine/http/Http.h"

namespace {

// Polls until the callback ran (bounded).
HttpResponse RunOne(CurlTransport& transport, HttpRequest request) {
  HttpResponse got;
  bool done = false;
  transport.Send(std::move(request), [&](const HttpResponse& r) {
    got = r;
    done = true;
  });
  // Gives up after 2000 polls with 2 ms sleeps between them, about four seconds at least, so a
  // transfer that never ends fails the check below instead of hanging the run.
  for (int i = 0; i < 2000 && !done; ++i) {
    transport.Poll();
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(done);
  return got;
}

TEST(CurlTransport, SendsMethodBodyAndHeadersAndReadsAnswer) {
  test::LoopbackHttpServer server;
  // The header names are spelled differently from the lookups below: access-token is read as
  // Access-Token and UID as uid, so both pass only when Header ignores case.
  server.SetResponse(200, R"({"ok":1})", {{"access-token", "abc"}, {"UID", "u1"}});
  CurlTransport transport;

  struct Case {
    std::string method;
    std::optional<std::string> body;
  };
  for (const Case& c : {Case{"GET", std::nullopt}, Case{"POST", std::nullopt}, Case{"PATCH", std::string("{\"a\":2}")},
                        Case{"PUT", std::string("x")}, Case{"DELETE", std::nullopt}}) {
    HttpRequest req;
    req.method = c.method;
    req.url = server.Url("/stg/user?id=7");
    req.body = c.body;
    req.headers = {{"X-One", "1"}};
    if (c.body) req.headers.push_back({"Content-Type", "application/json"});
    HttpResponse r = RunOne(transport, req);
    EXPECT_FALSE(r.connectionError) << c.method << ": " << r.errorText;
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.body, R"({"ok":1})");
    EXPECT_EQ(r.Header("Access-Token").value_or(""), "abc");
    EXPECT_EQ(r.Header("uid").value_or(""), "u1");

    // Serve records a request before it sends the answer, so once RunOne has an answer the last
    // entry is this case's request.
    auto seen = server.Requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.target, "/stg/user?id=7");
    EXPECT_EQ(seen.body, c.body.value_or(""));
    EXPECT_EQ(seen.HeaderValue("x-one"), "1");
    // libcurl can add an Expect header and wait for an interim 100 answer before it sends a body.
    // The loopback server sends no such answer, so the header has to be absent.
    EXPECT_FALSE(seen.HasHeader("expect"));
    // Only a request with a body says what its body is.
    EXPECT_EQ(seen.HasHeader("content-type"), c.body.has_value()) << c.method;
  }
  EXPECT_EQ(transport.InFlight(), 0u);
}

TEST(CurlTransport, NonSuccessStatusIsAnAnswerNotAConnectionError) {
  test::LoopbackHttpServer server;
  server.SetResponse(401, R"({"error":"no"})");
  CurlTransport transport;
  HttpResponse r = RunOne(transport, {"GET", server.Url("/x"), {}, std::nullopt});
  EXPECT_FALSE(r.connectionError);
  EXPECT_EQ(r.statusCode, 401);
  EXPECT_EQ(r.body, R"({"error":"no"})");
}

TEST(CurlTransport, RefusedConnectionIsReportedWithoutStatus) {
  // The server binds a free port and closes it at the end of the inner block, which leaves a port
  // number where nothing listens and the connection is refused.
  unsigned short port;
  { test::LoopbackHttpServer closed; port = closed.Port(); }
  CurlTransport transport;
  HttpResponse r = RunOne(transport, {"GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}, std::nullopt});
  EXPECT_TRUE(r.connectionError);
  EXPECT_EQ(r.statusCode, 0);
  EXPECT_FALSE(r.errorText.empty());
}

TEST(CurlTransport, OnlyHttpAddressesAreFollowed) {
  CurlTransport transport;
  HttpResponse r = RunOne(transport, {"GET", "file:///etc/passwd", {}, std::nullopt});
  EXPECT_TRUE(r.connectionError);
  EXPECT_TRUE(r.body.empty());
}

TEST(CurlTransport, OversizedAnswerIsBrokenOff) {
  test::LoopbackHttpServer server;
  server.SetResponse(200, std::string(5000, 'a'));
  CurlTransportOptions options;
  // The 5000-byte answer passes the limit of 1000, so its status of 200 does not count: the
  // transfer ends as a connection error and the part already read is not handed over.
  options.maxResponseBytes = 1000;
  CurlTransport transport(options);
  HttpResponse r = RunOne(transport, {"GET", server.Url("/big"), {}, std::nullopt});
  EXPECT_TRUE(r.connectionError);
  EXPECT_TRUE(r.body.empty());
}

TEST(CurlTransport, CancelledTransferNeverCallsBack) {
  test::LoopbackHttpServer server;
  CurlTransport transport;
  bool called = false;
  auto id = transport.Send({"GET", server.Url("/"), {}, std::nullopt}, [&](const HttpResponse&) { called = true; });
  transport.Cancel(id);
  // Cancel comes before the first Poll; the twenty polls then give a transfer that was still alive
  // the chance to call back.
  for (int i = 0; i < 20; ++i) transport.Poll();
  EXPECT_FALSE(called);
  EXPECT_EQ(transport.InFlight(), 0u);
}

// A 2 x 1 PNG: one opaque red pixel, one half-transparent blue one.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03,
    0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(HttpImage, DownloadDecodesPngAndRefusesOtherData) {
  test::LoopbackHttpServer server;
  CurlTransport transport;
  Http::SetTransport(&transport);
  // The length is passed explicitly because the data holds zero bytes, at which a plain C string
  // would end.
  std::string png(reinterpret_cast<const char*>(kPng), sizeof kPng);
  auto direct = Http::DecodeImage(png);
  ASSERT_TRUE(direct);
  ASSERT_EQ(direct->width, 2);
  ASSERT_EQ(direct->height, 1);
  // Pixels are packed with red in the top byte and alpha in the lowest: 0xFF0000FF is red at alpha
  // FF, 0x0000FF80 is blue at alpha 80. The blue stays at FF, so colour is not multiplied by
  // alpha.
  EXPECT_EQ(direct->pixels, (std::vector<std::uint32_t>{0xFF0000FFu, 0x0000FF80u}));

  server.SetResponse(200, png);
  std::shared_ptr<const Sprite> sprite;
  Http::DownloadImage(server.Url("/icon.png"), [&](std::shared_ptr<const Sprite> s) { sprite = s; });
  for (int i = 0; i < 2000 && !sprite; ++i) {
    Http::PollNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->pixels, direct->pixels);
  EXPECT_FALSE(server.Requests().back().HasHeader("content-type"));

  // Status 200 alone does not make a download succeed: data that cannot be decoded goes to the
  // error callback, and the sprite callback is not run.
  server.SetResponse(200, "not a picture");
  bool finished = false;
  std::string error;
  Http::DownloadImage(server.Url("/bad"), [&](std::shared_ptr<const Sprite>) { finished = true; },
                      [&](const std::string& e) { error = e; });
  for (int i = 0; i < 2000 && error.empty(); ++i) {
    Http::PollNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(finished);
  EXPECT_EQ(error, "not an image");
  Http::ResetForTests();
}

}  // namespace
