#pragma once

#include <functional>
#include <string>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/ticker.h"
#include "ui/engine/activity.h"
#include "ui/engine/activity_stack.h"

namespace ui {

// Turns one privacy source's stream (microphone, camera or screen recording in
// use) into what the pill shows: a banner activity for the first seconds of a
// use, then a small dot for as long as the use lasts. A use that ends while
// the banner shows leaves the dot up for 2 s after the banner; a use that ends
// within `momentaryWithin` of its start keeps the banner 12 s longer, or until
// release(). Borrows the stack, which must outlive it. Loop-thread only; not
// copyable.
class PrivacyIndicatorController final {
 public:
  using Builder = std::function<Activity()>;

  static constexpr tk::Duration kBanner = tk::seconds(5);
  static constexpr tk::Duration kDotAfterShortUse = tk::seconds(2);
  static constexpr tk::Duration kBannerAfterMomentaryUse = tk::seconds(12);
  static constexpr tk::Duration kDotFade = tk::milliseconds(900);

  // `build` makes the banner registered under `id`; a zero `momentaryWithin`
  // switches the momentary rule off. The dot animates on `vsync`.
  PrivacyIndicatorController(std::string id, Builder build, ActivityStack& stack,
                             tk::TickerProvider& vsync = tk::TickerProvider::standard(),
                             tk::Duration momentaryWithin = tk::Duration::zero(),
                             tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~PrivacyIndicatorController();
  PrivacyIndicatorController(const PrivacyIndicatorController&) = delete;
  PrivacyIndicatorController& operator=(const PrivacyIndicatorController&) = delete;

  // One value of the source's stream.
  void handle(bool active);
  // Ends a banner kept after a momentary use at once; otherwise does nothing.
  void release();
  // Cancels the timers and stops the dot; later calls do nothing.
  void dispose();

  const std::string& id() const { return id_; }
  // The dot's visibility, 0 hidden to 1 shown, over 900 ms.
  const tk::AnimationControllerPtr& dot() const { return dot_; }
  bool isActive() const { return active_; }
  bool isBannerShowing() const { return bannerShowing_; }

 private:
  void endBanner();
  void startBannerTimer(tk::Duration delay);

  std::string id_;
  Builder build_;
  ActivityStack& stack_;
  tk::Duration momentaryWithin_;
  tk::Scheduler& scheduler_;
  tk::AnimationControllerPtr dot_;
  tk::Timer momentaryTimer_;
  tk::Timer bannerTimer_;
  tk::Timer dotTimer_;
  bool active_{false};
  bool bannerShowing_{false};
  bool dotPending_{false};
  bool lingering_{false};
  bool disposed_{false};
};

}  // namespace ui
