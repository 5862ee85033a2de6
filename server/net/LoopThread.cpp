#include "server/net/LoopThread.h"

namespace server {

namespace {
thread_local LoopThread* tCurrent = nullptr;
}  // namespace

LoopThread::LoopThread(boost::asio::io_context& context) : context_(context), previous_(tCurrent) {
  tCurrent = this;
}

LoopThread::~LoopThread() {
  tCurrent = previous_;
  // Newest first: a later object may rely on an earlier one.
  while (!locals_.empty()) locals_.pop_back();
}

LoopThread* LoopThread::Current() { return tCurrent; }

LoopThread::Aside::Aside() : hidden_(tCurrent) { tCurrent = nullptr; }

LoopThread::Aside::~Aside() { tCurrent = hidden_; }

}  // namespace server
