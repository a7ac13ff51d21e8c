#pragma once

#include <cstdint>
#include <QString>
#include <string>

#include "platform/processes/logger.h"
#include "toolkit/engine/engine.h"

namespace demo {

// Prints "Panel: " and what the panel tells assistive technology (the
// distinct labels of its accessibility nodes other than plain texts, joined
// by " | ", or "(nothing)") after every frame that changed it other than in
// its digits. The demo's
// window on what a screen reader would announce; the product prints nothing.
class PanelSemanticsLog final {
 public:
  PanelSemanticsLog(tk::ViewController& view, platform::Logger& logger);
  ~PanelSemanticsLog();
  PanelSemanticsLog(const PanelSemanticsLog&) = delete;
  PanelSemanticsLog& operator=(const PanelSemanticsLog&) = delete;

 private:
  void check();

  tk::ViewController& view_;
  platform::Logger& logger_;
  std::uint64_t callback_{0};
  QString lastShape_;
};

}  // namespace demo
