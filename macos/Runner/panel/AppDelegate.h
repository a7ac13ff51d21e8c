#pragma once

#include "platform/applications/application.h"
#include "platform/processes/logger.h"
#include "platform/processes/process_runner.h"

namespace runner {

// The program's delegate: it keeps the program running when its windows close
// and stops the helper processes when it ends. Holds no state of its own.
// Loop-thread only.
class AppDelegate final {
 public:
  static constexpr const char* kPkillPath = "/usr/bin/pkill";

  // Installs itself on `application`: the last window closing does not end the
  // program, and the shut-down step runs when it terminates.
  AppDelegate(platform::Application& application, platform::Logger& logger, platform::ProcessRunner& processRunner);
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
  bool applicationSupportsSecureRestorableState() const { return true; }
  // The shut-down step: every direct child process gets SIGTERM.
  void applicationWillTerminate();

 private:
  platform::Application& application_;
  platform::Logger& logger_;
  platform::ProcessRunner& processRunner_;
  platform::Subscription willTerminate_;
};

}  // namespace runner
