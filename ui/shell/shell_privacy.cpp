/*
 * Creates the three privacy controllers over one shared activity stack and pairs each one's dot
 * with a fixed colour and label. After construction each controller works on its own. Callers
 * drive a controller through the accessors and end all three with one dispose call.
 */
#include "ui/shell/shell_privacy.h"

#include "ui/providers/status/status_activities.h"

namespace ui {
namespace {

// The top byte is alpha and fromRgba honours it, so it must stay FF for an opaque dot.
constexpr QRgb kMicrophoneColor = 0xFFFF9F0A;
constexpr QRgb kCameraColor = 0xFF32D74B;
constexpr QRgb kScreenCaptureColor = 0xFFBF5AF2;

}  // namespace

ShellPrivacy::ShellPrivacy(ActivityStack& stack, tk::Scheduler& scheduler, tk::TickerProvider& vsync)
    : microphone_(std::make_unique<PrivacyIndicatorController>("microphone-activity", buildMicrophoneActivity, stack,
                                                               vsync, tk::Duration::zero(), scheduler)),
      camera_(std::make_unique<PrivacyIndicatorController>("camera-activity", buildCameraActivity, stack, vsync,
                                                           tk::Duration::zero(), scheduler)),
      screenCapture_(std::make_unique<PrivacyIndicatorController>(
          "screen-capture-activity", buildScreenCaptureActivity, stack, vsync, kScreenCaptureMomentary, scheduler)) {}

std::vector<PrivacyDotSource> ShellPrivacy::dotSources() const {
  return {{microphone_->dot(), QColor::fromRgba(kMicrophoneColor), "Microphone in use."},
          {camera_->dot(), QColor::fromRgba(kCameraColor), "Camera in use."},
          {screenCapture_->dot(), QColor::fromRgba(kScreenCaptureColor), "Screen Recording."}};
}

// The controllers stay allocated, so references from the accessors remain valid until destruction.
void ShellPrivacy::dispose() {
  microphone_->dispose();
  camera_->dispose();
  screenCapture_->dispose();
}

}  // namespace ui
