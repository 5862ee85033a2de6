/*
 * Runs HTTP exchanges on one libcurl multi handle, driven from Poll(). Send() builds a Transfer
 * that owns the easy handle, header list, request and response, and files it under a new id.
 * Poll() lets libcurl move on, which fills the response through OnBody and OnHeader, then takes
 * finished transfers out of the map, completes them with Finish() and runs their callbacks.
 * libcurl holds raw pointers into a Transfer, so it has to stay at one address until its easy
 * handle has left the multi handle.
 */
#include "engine/http/CurlTransport.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <vector>

namespace {

// libcurl wants its global setup done before other calls; the once_flag lets several transports be
// built without repeating it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

}  // namespace

struct CurlTransport::Transfer {
  HttpRequestId id = 0;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  HttpRequest request;
  HttpCallback onComplete;
  HttpResponse response;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (headerList) curl_slist_free_all(headerList);
    if (easy) curl_easy_cleanup(easy);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    // The limit is inclusive: a body of exactly maxBytes passes. Taking 0 of n bytes makes libcurl
    // end the transfer with a write error, and tooLarge lets Finish() report the size instead of
    // that error.
    if (t->response.body.size() + n > t->maxBytes) {
      t->tooLarge = true;
      return 0;  // breaks the transfer off
    }
    t->response.body.append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (an interim 100 answer came first): start over.
      t->response.headers.clear();
      return n;
    }
    auto colon = line.find(':');
    // Lines without a colon, such as the blank one that ends the headers, are skipped but still
    // counted as taken; a smaller return value would abort the transfer.
    if (colon == std::string::npos) return n;
    std::string name = Trim(line.substr(0, colon));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    t->response.headers[name] = Trim(line.substr(colon + 1));
    return n;
  }
};

CurlTransport::CurlTransport(CurlTransportOptions options) : options_(options) {
  GlobalInit();
  multi_ = curl_multi_init();
}

CurlTransport::~CurlTransport() {
  // Easy handles leave the multi handle before ~Transfer cleans them up, and the multi handle goes
  // last. Callbacks of unfinished transfers do not run.
  for (auto& [id, t] : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
  transfers_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpRequestId CurlTransport::Send(HttpRequest request, HttpCallback onComplete) {
  auto t = std::make_unique<Transfer>();
  t->id = ++lastId_;
  t->request = std::move(request);
  t->onComplete = std::move(onComplete);
  t->maxBytes = options_.maxResponseBytes;
  t->easy = curl_easy_init();
  CURL* e = t->easy;
  const HttpRequest& r = t->request;

  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");

  if (r.method == "GET" && !r.body) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (r.body) {
      // libcurl does not copy this data: it reads from the body inside the Transfer, which lives
      // as long as the easy handle.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
    } else if (r.method != "GET") {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }
    // Setting the post fields already makes the request a POST; for other methods, such as a PUT
    // with a body, just the verb is replaced.
    if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }

  bool hasContentType = false;
  for (const auto& [name, value] : r.headers) {
    // A trailing semicolon is libcurl's way to send a header without a value; "Name:" with nothing
    // after it would drop the header instead.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t->headerList = curl_slist_append(t->headerList, line.c_str());
    std::string lower = name;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "content-type") hasContentType = true;
  }
  // libcurl would add a form Content-Type to a body-less POST and an
  // Expect: 100-continue to large bodies; neither is wanted.
  if (!hasContentType) t->headerList = curl_slist_append(t->headerList, "Content-Type:");
  t->headerList = curl_slist_append(t->headerList, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

  HttpRequestId id = t->id;
  CURLMcode added = curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
  if (added != CURLM_OK) {
    // Reported at the next poll like any other failure.
    t->response.connectionError = true;
    t->response.errorText = curl_multi_strerror(added);
  }
  transfers_.emplace(id, std::move(t));
  return id;
}

void CurlTransport::Finish(Transfer& t, int curlCode) {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (curlCode != CURLE_OK) {
    t.response.connectionError = true;
    if (t.tooLarge) {
      t.response.errorText = "the answer is larger than " + std::to_string(t.maxBytes) + " bytes";
    } else {
      t.response.errorText = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    }
    t.response.body.clear();
  }
  // The status is kept after a failure too: an oversized 200 answer ends with connectionError set,
  // an empty body and statusCode 200.
  t.response.statusCode = static_cast<int>(status);
}

void CurlTransport::Poll() {
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);

  std::vector<std::unique_ptr<Transfer>> done;
  // Transfers that could not even be added.
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if (it->second->response.connectionError) {
      done.push_back(std::move(it->second));
      it = transfers_.erase(it);
    } else {
      ++it;
    }
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
      if (it->second->easy == msg->easy_handle) {
        // The result is read before the handle is removed, because removing it invalidates msg.
        Finish(*it->second, msg->data.result);
        curl_multi_remove_handle(multi, it->second->easy);
        done.push_back(std::move(it->second));
        transfers_.erase(it);
        break;
      }
    }
  }
  // Callbacks run last: they may send new requests or cancel others.
  for (auto& t : done) {
    if (t->onComplete) t->onComplete(t->response);
  }
}

void CurlTransport::Cancel(HttpRequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
  transfers_.erase(it);
}

std::size_t CurlTransport::InFlight() const { return transfers_.size(); }
