#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "macos/Runner/lock_card/LockCardView.h"
#include "platform/audio/core_audio.h"
#include "platform/preferences/preferences_store.h"
#include "platform/session/session_monitor.h"
#include "platform/support/subscription.h"
#include "platform/windows/panel_window.h"
#include "platform/windows/screens.h"
#include "toolkit/foundation/change_notifier.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/scheduling/scheduler.h"

namespace tk {
class RootViewWidget;
class ViewRoot;
}  // namespace tk

namespace runner {

class OrbelSpace;

// What the lock-screen card works with. All borrowed; each must outlive the card.
struct LockScreenCardServices {
  tk::Scheduler& scheduler;
  platform::Screens& screens;
  // The card's own window, apart from the panel's.
  platform::PanelWindow& panel;
  platform::SessionMonitor& session;
  // The program's own domain holds the card's two settings.
  const platform::PreferencesStore& preferences;
  platform::CoreAudio& coreAudio;
  OrbelSpace& orbelSpace;
};

// Shows the media card over the locked screen: while the screen is locked,
// the screens are awake, the setting allows it and the UI layer reports a
// player. It owns the card's model and a borderless window, moved into the
// lock screen's private space, that holds the card's view in a rounded glass
// container; it brings the card in with one of three entrances, takes it out
// with one of two exits and hides it at once when the screens sleep. One per
// process (the host's interface makes it); loop-thread only. Not copyable.
class LockScreenCard final {
 public:
  static constexpr double kPanelWidth = 440;
  static constexpr double kPanelHeight = 210;
  static constexpr double kGlassWidth = 392;
  static constexpr double kGlassInset = 24;
  static constexpr double kGlassTop = 186;  // from the panel's bottom edge
  static constexpr double kFullHeight = 162;
  static constexpr double kCompactHeight = 132;
  static constexpr double kCornerRadius = 24;
  // The card's top edge lies this share of the screen's height below its top.
  static constexpr double kTopShare = 0.594704684317719;
  static constexpr int kLastAttempt = 30;
  static constexpr std::string_view kEnabledKey = "marovell.lockCard.enabled";
  static constexpr std::string_view kHideDetailsKey = "marovell.lockCard.hideDetails";

  explicit LockScreenCard(LockScreenCardServices services);
  ~LockScreenCard();
  LockScreenCard(const LockScreenCard&) = delete;
  LockScreenCard& operator=(const LockScreenCard&) = delete;

  LockCardModel& model() { return *model_; }

  // Called once at start-up: observes the session and the screens, reads
  // whether the screen is locked, follows the model and prepares the window.
  void start();

  // What the session and the screens report.
  void didLock();
  void didUnlock();
  void didSleep();
  void didWake();
  void screensChanged();

  // What tests and the window's views look at.
  bool isShown() const { return isShown_; }
  bool isLocked() const { return isLocked_; }
  bool hasPanel() const { return panel_ != nullptr; }
  // The glass container as the window shows it now: its opacity, how far it
  // stands below its place (y down) and its height.
  double glassOpacity() const { return opacity_->value(); }
  double glassOffset() const { return offset_->value(); }
  double glassHeight() const { return height_.value(); }
  tk::ViewRoot& root() { return *root_; }
  tk::RootViewWidget& hostingView() { return *hosting_; }

 private:
  void refresh();
  void prepare(int attempt);
  void makePanel();
  void mountCardView();
  void place();
  void setHeight(double height, bool animated);
  void applyHeight(double height);
  void appear();
  LockCardModel::AppearKind appearKind() const;
  void runAppear(LockCardModel::AppearKind kind);
  void disappear();
  void hideAtOnce();
  double cardHeight() const;
  // The glass container's rounded outline as it stands now, in the window's
  // top-left coordinates.
  QPainterPath glassOutline() const;
  bool setting(std::string_view key, bool fallback) const;

  LockScreenCardServices services_;
  // The fields in their fixed order.
  std::unique_ptr<LockCardModel> model_;
  // The card's window once it is made.
  platform::PanelWindow* panel_{nullptr};
  // The glass container's state, which the window's tree reads.
  tk::AnimationControllerPtr opacity_;
  tk::AnimationControllerPtr offset_;
  tk::ValueNotifier<double> height_{kFullHeight};
  bool isLocked_{false};
  // Monotonic: only the ages matter.
  std::optional<tk::MonoTime> lockedAt_;
  std::optional<tk::MonoTime> lastWake_;
  bool isShown_{false};
  tk::Timer pendingAppear_;
  int fadeGeneration_{0};
  tk::Timer heightTimer_;
  std::vector<std::pair<tk::Listenable*, tk::ListenerId>> modelListeners_;

  // The exit's fade waits here through its delay.
  tk::Timer exitDelay_;
  std::vector<platform::Subscription> observers_;
  std::shared_ptr<tk::ViewRoot> root_;
  std::unique_ptr<tk::MergedListenable> glassChanges_;
  // What moves or resizes the glass: its offset and its height.
  std::unique_ptr<tk::MergedListenable> outlineChanges_;
  std::optional<tk::ListenerId> outlineListener_;
  std::unique_ptr<tk::RootViewWidget> hosting_;
  bool cardViewMounted_{false};
  bool started_{false};
  // Last: delayed steps check it before touching the card.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
