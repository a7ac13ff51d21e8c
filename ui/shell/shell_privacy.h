#pragma once

#include <memory>
#include <vector>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/ticker.h"
#include "ui/engine/activity_stack.h"
#include "ui/shell/surface/privacy_indicator.h"
#include "ui/shell/surface/privacy_indicator_dot.h"

namespace ui {

// The shell's three privacy indicators, microphone, camera and screen
// recording, in the order their dots stand from the pill's right edge.
// Borrows the stack, which must outlive it. Loop-thread only; not copyable.
class ShellPrivacy final {
 public:
  // A screen recording that ends within this time of its start is momentary.
  static constexpr tk::Duration kScreenCaptureMomentary = tk::milliseconds(400);

  ShellPrivacy(ActivityStack& stack, tk::Scheduler& scheduler,
               tk::TickerProvider& vsync = tk::TickerProvider::standard());
  ShellPrivacy(const ShellPrivacy&) = delete;
  ShellPrivacy& operator=(const ShellPrivacy&) = delete;

  PrivacyIndicatorController& microphone() { return *microphone_; }
  PrivacyIndicatorController& camera() { return *camera_; }
  PrivacyIndicatorController& screenCapture() { return *screenCapture_; }

  // The three dots, microphone first, with their colours and labels.
  std::vector<PrivacyDotSource> dotSources() const;

  // Disposes the three controllers.
  void dispose();

 private:
  std::unique_ptr<PrivacyIndicatorController> microphone_;
  std::unique_ptr<PrivacyIndicatorController> camera_;
  std::unique_ptr<PrivacyIndicatorController> screenCapture_;
};

}  // namespace ui
