#include "ui/preview/preview_worker.h"

namespace nrv::ui {

TPreviewWorker::TPreviewWorker(TDone done) : done_(std::move(done)) {
  thread_ = std::thread([this] { Run(); });
}

TPreviewWorker::~TPreviewWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    pending_.reset();
  }
  wake_.notify_all();
  // A decode in progress is finished first; its result is not handed over.
  thread_.join();
}

void TPreviewWorker::Request(uint64_t ticket, std::string path, QSize size) {
  {
    std::lock_guard lock(mutex_);
    pending_ = TRequest{ticket, std::move(path), size};
    newest_ = ticket;
  }
  wake_.notify_one();
}

void TPreviewWorker::Cancel(uint64_t ticket) {
  std::lock_guard lock(mutex_);
  newest_ = ticket;
  pending_.reset();
}

void TPreviewWorker::Run() {
  for (;;) {
    TRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
      if (stop_) return;
      request = std::move(*pending_);
      pending_.reset();
    }
    TPreviewResult result;
    try {
      result = DecodePreview(request.path, request.size);
    } catch (...) {
      // A decoder that throws leaves the control as it is: white.
      result = {};
    }
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      if (request.ticket != newest_) continue;  // stale: the user has moved on
    }
    done_(request.ticket, std::move(result));
  }
}

}  // namespace nrv::ui
