#pragma once
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ui/preview/preview_result.h"

namespace nrv::ui {

// The preview's own thread. It decodes one file at a time and keeps only the
// newest request: requests that arrive while it works replace each other, so
// moving quickly through the grid decodes the row the user stops at, not every
// row passed. A result is handed over only when no newer request is waiting.
class TPreviewWorker {
 public:
  // Called on the worker thread with the request's ticket and its result.
  using TDone = std::function<void(uint64_t ticket, TPreviewResult result)>;

  explicit TPreviewWorker(TDone done);
  ~TPreviewWorker();
  TPreviewWorker(const TPreviewWorker&) = delete;
  TPreviewWorker& operator=(const TPreviewWorker&) = delete;

  void Request(uint64_t ticket, std::string path, QSize size);
  // Forgets a request not started yet; one being decoded is dropped when done.
  void Cancel(uint64_t ticket);

 private:
  struct TRequest {
    uint64_t ticket;
    std::string path;
    QSize size;
  };
  void Run();

  TDone done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<TRequest> pending_;
  uint64_t newest_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace nrv::ui
