#include "platform/http/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace platform {

class QtHttpClient::Task final : public HttpTask, public std::enable_shared_from_this<Task> {
 public:
  Task(tk::Scheduler& scheduler, Completion completion) : scheduler_(scheduler), completion_(std::move(completion)) {}
  ~Task() override { releaseReply(); }

  void start(QNetworkAccessManager& manager, const QUrl& url) {
    QNetworkRequest request(url);
    // Redirects are followed within the same scheme or to HTTPS only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = manager.get(request);
    // In flight the task keeps itself, whoever holds the handle.
    self_ = shared_from_this();
    reply_->setReadBufferSize(0);
    std::weak_ptr<Task> weak = weak_from_this();
    QObject::connect(reply_, &QNetworkReply::downloadProgress, reply_, [weak](qint64 received, qint64 total) {
      if (auto self = weak.lock()) self->progressed(received, total);
    });
    QObject::connect(reply_, &QNetworkReply::finished, reply_, [weak] {
      if (auto self = weak.lock()) self->finished();
    });
    armStallTimer();
  }

  void cancel() override {
    if (done_) return;
    end(HttpResult{HttpResult::Outcome::cancelled, {}});
  }

  // The client is going: the request ends without a word.
  void abandon() {
    done_ = true;
    stallTimer_.cancel();
    completion_ = nullptr;
    releaseReply();
    self_.reset();
  }

 private:
  void armStallTimer() {
    stallTimer_ = tk::Timer::singleShot(kStallTimeout, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->end(HttpResult{HttpResult::Outcome::failed, {}});
    }, scheduler_);
  }

  void progressed(qint64 received, qint64 total) {
    if (received > kMaxBodyBytes || total > kMaxBodyBytes) {
      end(HttpResult{HttpResult::Outcome::failed, {}});
      return;
    }
    armStallTimer();
  }

  void finished() {
    if (done_) return;
    const int error = reply_->error();
    // An answer of the server (a 404, a 500) is a body; a broken connection
    // or protocol is not.
    const bool answered = error == QNetworkReply::NoError || (error >= QNetworkReply::ContentAccessDenied &&
                                                               error <= QNetworkReply::UnknownContentError) ||
                          (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    if (answered) {
      // Statuses are not looked at: an error page is a body like any other.
      const QByteArray body = reply_->read(kMaxBodyBytes + 1);
      if (body.size() > kMaxBodyBytes || !reply_->atEnd()) {
        end(HttpResult{HttpResult::Outcome::failed, {}});
      } else {
        end(HttpResult{HttpResult::Outcome::body, body});
      }
      return;
    }
    end(HttpResult{HttpResult::Outcome::failed, {}});
  }

  // Hands the result to the loop once and lets the reply go.
  void end(HttpResult result) {
    if (done_) return;
    done_ = true;
    stallTimer_.cancel();
    releaseReply();
    scheduler_.post([completion = std::move(completion_), result = std::move(result)] {
      if (completion) completion(result);
    });
    self_.reset();
  }

  void releaseReply() {
    if (QNetworkReply* reply = reply_.data()) {
      reply_ = nullptr;
      reply->disconnect();
      reply->abort();
      reply->deleteLater();
    }
  }

  tk::Scheduler& scheduler_;
  Completion completion_;
  QPointer<QNetworkReply> reply_;
  std::shared_ptr<Task> self_;
  tk::Timer stallTimer_;
  bool done_{false};
};

QtHttpClient::QtHttpClient(tk::Scheduler& scheduler)
    : scheduler_(scheduler), manager_(std::make_unique<QNetworkAccessManager>()) {}

QtHttpClient::~QtHttpClient() {
  for (const auto& weak : tasks_) {
    if (auto task = weak.lock()) task->abandon();
  }
}

std::shared_ptr<HttpTask> QtHttpClient::get(const QUrl& url, Completion completion) {
  std::erase_if(tasks_, [](const std::weak_ptr<Task>& weak) { return weak.expired(); });
  auto task = std::make_shared<Task>(scheduler_, std::move(completion));
  task->start(*manager_, url);
  tasks_.push_back(task);
  return task;
}

}  // namespace platform
