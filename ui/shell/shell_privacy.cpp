#include "ui/shell/shell_privacy.h"

namespace ui {
namespace {

constexpr QRgb kMicrophoneColor = 0xFFFF9F0A;
constexpr QRgb kCameraColor = 0xFF32D74B;
constexpr QRgb kScreenCaptureColor = 0xFFBF5AF2;

// A plain banner until the status activities' own banners take its place:
// alert priority, no lifetime, not expandable, hold cue shown.
PrivacyIndicatorController::Builder plainBanner(std::string id) {
  return [id = std::move(id)] {
    Activity activity;
    activity.id = id;
    activity.priority = ActivityPriority::alert;
    activity.expandable = false;
    activity.collapsedBuilder = [](tk::BuildContext&, LifecycleState) { return tk::ViewPtr(); };
    activity.expandedBuilder = activity.collapsedBuilder;
    return activity;
  };
}

}  // namespace

ShellPrivacy::ShellPrivacy(ActivityStack& stack, tk::Scheduler& scheduler, tk::TickerProvider& vsync)
    : microphone_(std::make_unique<PrivacyIndicatorController>(
          "microphone-activity", plainBanner("microphone-activity"), stack, vsync, tk::Duration::zero(), scheduler)),
      camera_(std::make_unique<PrivacyIndicatorController>("camera-activity", plainBanner("camera-activity"), stack,
                                                           vsync, tk::Duration::zero(), scheduler)),
      screenCapture_(std::make_unique<PrivacyIndicatorController>("screen-capture-activity",
                                                                  plainBanner("screen-capture-activity"), stack,
                                                                  vsync, kScreenCaptureMomentary, scheduler)) {}

std::vector<PrivacyDotSource> ShellPrivacy::dotSources() const {
  return {{microphone_->dot(), QColor::fromRgba(kMicrophoneColor), "Microphone in use."},
          {camera_->dot(), QColor::fromRgba(kCameraColor), "Camera in use."},
          {screenCapture_->dot(), QColor::fromRgba(kScreenCaptureColor), "Screen Recording."}};
}

void ShellPrivacy::dispose() {
  microphone_->dispose();
  camera_->dispose();
  screenCapture_->dispose();
}

}  // namespace ui
