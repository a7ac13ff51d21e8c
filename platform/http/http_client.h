#pragma once

#include <QByteArray>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/scheduling/scheduler.h"

class QNetworkAccessManager;

namespace platform {

// How a request ended. The status code is not part of it: a reply with any
// status that carries a body is a body.
struct HttpResult {
  enum class Outcome {
    body,
    // Cancelled by its caller (the system's -999).
    cancelled,
    // No connection, a broken or stalled transfer, a body over the limit.
    failed,
  };
  static constexpr int kCancelledCode = -999;

  Outcome outcome{Outcome::failed};
  QByteArray body;

  bool isBody() const { return outcome == Outcome::body; }
  bool isCancelled() const { return outcome == Outcome::cancelled; }
};

// One request in flight. Destroying the handle does not cancel it.
class HttpTask {
 public:
  virtual ~HttpTask() = default;
  // The completion then reports a cancelled request, unless it has already run.
  virtual void cancel() = 0;
};

// The process's shared HTTP client: plain GET requests without keys or headers
// of their own. Loop-thread only.
class HttpClient {
 public:
  using Completion = std::function<void(const HttpResult& result)>;
  virtual ~HttpClient() = default;
  // `completion` runs once, on the loop, never inside this call.
  virtual std::shared_ptr<HttpTask> get(const QUrl& url, Completion completion) = 0;
};

// HTTP through Qt's network access. A body larger than kMaxBodyBytes, or a
// transfer that receives nothing for kStallTimeout, ends as a failure, so no
// server can exhaust memory or hold a request for ever. Not copyable.
class QtHttpClient final : public HttpClient {
 public:
  static constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;
  static constexpr tk::Duration kStallTimeout = std::chrono::seconds(60);

  explicit QtHttpClient(tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~QtHttpClient() override;
  QtHttpClient(const QtHttpClient&) = delete;
  QtHttpClient& operator=(const QtHttpClient&) = delete;

  std::shared_ptr<HttpTask> get(const QUrl& url, Completion completion) override;

 private:
  class Task;
  tk::Scheduler& scheduler_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::vector<std::weak_ptr<Task>> tasks_;
};

}  // namespace platform
