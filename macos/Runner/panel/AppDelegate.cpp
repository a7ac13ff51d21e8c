#include "macos/Runner/panel/AppDelegate.h"

namespace runner {

AppDelegate::AppDelegate(platform::Application& application, platform::Logger& logger,
                         platform::ProcessRunner& processRunner)
    : application_(application), logger_(logger), processRunner_(processRunner) {
  application_.setTerminatesAfterLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
  willTerminate_ = application_.observeWillTerminate([this] { applicationWillTerminate(); });
}

void AppDelegate::applicationWillTerminate() {
  // 1.
  logger_.log("Marovell: quitting, stopping helper processes");
  // 2. and 3. A pkill that cannot be started is no reason to keep running.
  (void)processRunner_.runAndWait(QString::fromLatin1(kPkillPath),
                                  {QStringLiteral("-TERM"), QStringLiteral("-P"),
                                   QString::number(application_.processId())});
  // 4. Nothing else is torn down; the program ends when this returns.
}

}  // namespace runner
