#pragma once

#include <QApplication>
#include <memory>

#include "macos/Runner/panel/DesktopPlatform.h"
#include "macos/Runner/panel/MainInterface.h"

namespace runner {

// The program as it launches: the desktop's platform modules with the
// session's sound server and the machine's services on the system bus, the
// start-up lines on the log, and the main interface, loaded. What the panel's
// first frame does not need waits for that frame: the sound server is first
// asked, and the helper processes start in the order the sources asked for
// them, on the loop turn after it. Create after the QApplication; one per
// process. Not copyable.
class Program final {
 public:
  explicit Program(QApplication& app);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DesktopPlatform& desktop() { return desktop_; }
  MainInterface& interface() { return *interface_; }

 private:
  DesktopPlatform desktop_;
  std::unique_ptr<MainInterface> interface_;
};

}  // namespace runner
