#pragma once

#include <QString>
#include <QUrl>
#include <memory>

#include "platform/http/http_client.h"
#include "platform/processes/logger.h"
#include "toolkit/scheduling/scheduler.h"

namespace platform {

// The process's HTTP client as the program uses it: QtHttpClient, kept in a
// module of its own beside the executable and opened at the first request,
// so that Qt's network access is not loaded before the program needs it.
// Without the module every request fails, on the loop, and the log says why
// once. The module stays open for the process. Loop-thread only. Not copyable.
class LoadedHttpClient final : public HttpClient {
 public:
  static constexpr const char* kModuleFile = "libmarovell-http.so";
  static constexpr const char* kMakeClientSymbol = "marovellMakeHttpClient";
  using MakeClient = HttpClient* (*)(tk::Scheduler& scheduler);

  // `modulePath`: the module's file, by default kModuleFile in the
  // executable's own folder (never a search path).
  explicit LoadedHttpClient(tk::Scheduler& scheduler = tk::Scheduler::instance(), Logger* logger = nullptr,
                            QString modulePath = defaultModulePath());
  ~LoadedHttpClient() override;
  LoadedHttpClient(const LoadedHttpClient&) = delete;
  LoadedHttpClient& operator=(const LoadedHttpClient&) = delete;

  static QString defaultModulePath();

  std::shared_ptr<HttpTask> get(const QUrl& url, Completion completion) override;

 private:
  // The module's client; nullptr when the module cannot be opened.
  HttpClient* client();

  tk::Scheduler& scheduler_;
  Logger* logger_;
  QString modulePath_;
  bool opened_{false};
  std::unique_ptr<HttpClient> client_;
};

}  // namespace platform
