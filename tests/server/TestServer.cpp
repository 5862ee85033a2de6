/*
 * Puts a web service behind a real listener on a loopback port and serves it from a thread of its
 * own, so tests reach it over sockets while its clock stands still until they move it. The
 * constructor builds the service, then the listener that forwards requests to it, and starts the
 * pool last. The destructor stops listener and pool before joining that thread.
 */
#include "TestServer.h"

namespace test {

std::chrono::system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  sys_days d = year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  return d + hours(hour) + minutes(minute) + seconds(second);
}

TestServer::TestServer(std::shared_ptr<server::Store> store, server::WebServiceOptions options, std::size_t bodyLimit,
                       server::ListenerOptions lo)
    : seconds_(std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count()) {
  options.appProofKey = kAppKey;
  // Called while requests are served, on other threads than the test's, hence the atomic behind
  // Now().
  options.clock = [this] { return Now(); };
  if (options.versions.empty()) {
    options.versions["stg"] = server::Json{{"latest_app_version_ios", "1.4"},
                                           {"latest_app_version_android", "1.4.1"},
                                           {"updated_date", "2026-12-01"},
                                           {"relay_matching", "7"}};
    options.versions["prod"] = server::Json{{"latest_app_version_ios", "1.3"},
                                            {"latest_app_version_android", "1.3"},
                                            {"updated_date", "2026-11-01"},
                                            {"relay_matching", "6"}};
  }
  service_ = std::make_shared<server::WebService>(std::move(store), std::move(options));
  lo.bodyLimit = bodyLimit;
  auto service = service_;
  // Port 0 lets the system pick a free port, so the number can be read only once the listener
  // exists.
  listener_ = std::make_shared<server::Listener>(
      pool_.Acceptor(), server::tcp::endpoint(server::asio::ip::make_address("127.0.0.1"), 0),
      server::AsyncHttpHandler(
          [service](const server::Request& r, const server::tcp::endpoint& e, server::Reply reply) {
            service->HandleAsync(r, e, std::move(reply));
          }),
      lo);
  port_ = listener_->Port();
  listener_->SpreadOver(pool_.Http());
  listener_->Run();
  serving_ = std::thread([this] { pool_.Run(); });
}

TestServer::~TestServer() {
  listener_->Stop();
  pool_.Stop();
  // Needs the stopped pool to let Run() return; destroying an unjoined std::thread would end the
  // process.
  serving_.join();
}

}  // namespace test
