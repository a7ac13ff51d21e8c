#include "platform/http/loaded_http_client.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

// Nothing is in flight without a client, so there is nothing to cancel.
class NoTask final : public HttpTask {
 public:
  void cancel() override {}
};

}  // namespace

LoadedHttpClient::LoadedHttpClient(tk::Scheduler& scheduler, Logger* logger, QString modulePath)
    : scheduler_(scheduler), logger_(logger), modulePath_(std::move(modulePath)) {}

// The client goes; the module's code stays mapped, as the module is never
// closed.
LoadedHttpClient::~LoadedHttpClient() = default;

QString LoadedHttpClient::defaultModulePath() {
  const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  return folder + QLatin1Char('/') + QLatin1String(kModuleFile);
}

HttpClient* LoadedHttpClient::client() {
  if (std::exchange(opened_, true)) return client_.get();
  // Closed never: Qt's network access keeps process-wide state of its own.
  void* module = ::dlopen(QFile::encodeName(modulePath_).constData(), RTLD_NOW | RTLD_LOCAL);
  const auto make = module ? reinterpret_cast<MakeClient>(::dlsym(module, kMakeClientSymbol)) : nullptr;
  if (make) {
    client_.reset(make(scheduler_));
  } else if (logger_) {
    logger_->log("HTTP: unavailable, " + std::string(module ? "the module makes no client" : ::dlerror()));
  }
  return client_.get();
}

std::shared_ptr<HttpTask> LoadedHttpClient::get(const QUrl& url, Completion completion) {
  if (HttpClient* loaded = client()) return loaded->get(url, std::move(completion));
  scheduler_.post([completion = std::move(completion)] { completion(HttpResult{}); });
  return std::make_shared<NoTask>();
}

}  // namespace platform
