#include "ui/shell/surface/privacy_indicator.h"

namespace ui {

PrivacyIndicatorController::PrivacyIndicatorController(std::string id, Builder build, ActivityStack& stack,
                                                       tk::TickerProvider& vsync, tk::Duration momentaryWithin,
                                                       tk::Scheduler& scheduler)
    : id_(std::move(id)),
      build_(std::move(build)),
      stack_(stack),
      momentaryWithin_(momentaryWithin),
      scheduler_(scheduler),
      dot_(tk::AnimationController::create(kDotFade, vsync)) {}

PrivacyIndicatorController::~PrivacyIndicatorController() { dispose(); }

void PrivacyIndicatorController::handle(bool active) {
  if (disposed_) return;
  if (active) {
    // 1.
    dotTimer_.cancel();
    // 2.
    if (active_) return;
    // 3.
    active_ = true;
    bannerShowing_ = true;
    dotPending_ = false;
    lingering_ = false;
    bannerTimer_.cancel();
    // 4. It only clears itself: a use still running when it fires is no
    //    longer momentary.
    if (momentaryWithin_ > tk::Duration::zero()) {
      momentaryTimer_ = tk::Timer::singleShot(momentaryWithin_, [this] { momentaryTimer_ = tk::Timer(); }, scheduler_);
    }
    // 5.
    if (build_) stack_.registerActivity(build_());
    dot_->setValue(0);
    // 6.
    startBannerTimer(kBanner);
    return;
  }
  if (!active_) return;
  // 1.
  active_ = false;
  const bool momentary = momentaryTimer_.isActive();
  momentaryTimer_.cancel();
  if (!bannerShowing_) {
    // 2. The banner already gave way to the dot: the dot fades out.
    (void)dot_->reverse();
  } else if (!momentary) {
    // 3. The banner runs its 5 s, then the dot shows for 2 s.
    dotPending_ = true;
  } else {
    // 4. A flash of use would vanish before anyone read it: the banner stays.
    dotPending_ = true;
    lingering_ = true;
    startBannerTimer(kBannerAfterMomentaryUse);
  }
}

void PrivacyIndicatorController::startBannerTimer(tk::Duration delay) {
  bannerTimer_ = tk::Timer::singleShot(
      delay,
      [this] {
        bannerTimer_ = tk::Timer();
        endBanner();
      },
      scheduler_);
}

void PrivacyIndicatorController::endBanner() {
  lingering_ = false;
  bannerShowing_ = false;
  stack_.remove(id_);
  (void)dot_->forward();
  if (!dotPending_) return;
  dotPending_ = false;
  dotTimer_ = tk::Timer::singleShot(
      kDotAfterShortUse,
      [this] {
        dotTimer_ = tk::Timer();
        (void)dot_->reverse();
      },
      scheduler_);
}

void PrivacyIndicatorController::release() {
  if (disposed_ || !lingering_) return;
  bannerTimer_.cancel();
  endBanner();
}

void PrivacyIndicatorController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  momentaryTimer_.cancel();
  bannerTimer_.cancel();
  dotTimer_.cancel();
  dot_->dispose();
}

}  // namespace ui
