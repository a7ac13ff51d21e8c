#include "macos/Runner/lock_card/LockScreenCard.h"

#include <algorithm>
#include <cmath>

#include "macos/Runner/panel/OrbelSpace.h"
#include "platform/preferences/settings_preferences_store.h"
#include "toolkit/engine/root_view_widget.h"
#include "toolkit/engine/view_root.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/spring.h"
#include "toolkit/views/color_scheme.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/listenable_builder.h"
#include "toolkit/views/paint_views.h"

namespace runner {

namespace {

using Kind = LockCardModel::AppearKind;

constexpr tk::Duration kRetryDelay = std::chrono::milliseconds(500);
constexpr tk::Duration kAttachDelay = std::chrono::milliseconds(200);
constexpr tk::Duration kShadowAfterEntrance = std::chrono::milliseconds(600);
constexpr tk::Duration kHeightTick = tk::Duration(16'667);
constexpr double kHeightSeconds = 0.3;
constexpr tk::Duration kWakeWindow = std::chrono::seconds(4);
constexpr tk::Duration kFreshLockWindow = std::chrono::seconds(3);
constexpr tk::Duration kGentleExitDelay = std::chrono::milliseconds(100);
constexpr double kRiseDampingFraction = 0.92;

// What each entrance does: how long it waits, fades and rises, and how far.
struct Entrance {
  tk::Duration delay;
  double fadeSeconds;
  double riseDistance;
  double riseResponse;
};

Entrance entranceOf(Kind kind) {
  switch (kind) {
    case Kind::freshLock:
      return {std::chrono::milliseconds(220), 0.42, 12, 0.42};
    case Kind::alreadyLocked:
      return {tk::Duration(0), 0.32, 8, 0.32};
    case Kind::wake:
      return {std::chrono::milliseconds(60), 0.24, 4, 0.24};
  }
  return {tk::Duration(0), 0.32, 8, 0.32};
}

// The glass of the card. Linux gives a window no blur of what lies behind
// it, so the glass is a translucent backdrop dense enough to keep the card
// legible over a bright desktop, under the appearance's tint, clipped to
// the card's rounded outline.
class LockCardGlass final : public tk::StatelessView {
 public:
  explicit LockCardGlass(tk::ViewPtr child) : child(std::move(child)) {}
  tk::ViewPtr build(tk::BuildContext&) const override {
    const bool dark = tk::ColorSchemeSettings::isDark();
    const QColor backdrop = dark ? QColor(24, 24, 28, 214) : QColor(244, 244, 247, 220);
    const QColor tint = dark ? QColor::fromRgbF(0.047f, 0.047f, 0.063f, 0.22f) : QColor::fromRgbF(1, 1, 1, 0.16f);
    return tk::make<tk::ClipRRect>(
        tk::BorderRadius::all(LockScreenCard::kCornerRadius),
        tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = backdrop},
                                   tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = tint}, child)));
  }

  tk::ViewPtr child;
};

}  // namespace

LockScreenCard::LockScreenCard(LockScreenCardServices services)
    : services_(services),
      model_(std::make_unique<LockCardModel>(services.coreAudio, services.scheduler)),
      opacity_(tk::AnimationController::create(tk::AnimationController::Options{})),
      offset_(tk::AnimationController::create(
          tk::AnimationController::Options{.value = 0.0, .lowerBound = -1000.0, .upperBound = 1000.0})),
      root_(std::make_shared<tk::ViewRoot>()),
      glassChanges_(std::make_unique<tk::MergedListenable>(
          std::vector<tk::Listenable*>{opacity_.get(), offset_.get(), &height_})),
      outlineChanges_(std::make_unique<tk::MergedListenable>(std::vector<tk::Listenable*>{offset_.get(), &height_})) {}

LockScreenCard::~LockScreenCard() {
  for (const auto& [property, id] : modelListeners_) property->removeListener(id);
  if (outlineListener_) outlineChanges_->removeListener(*outlineListener_);
  if (panel_ != nullptr) panel_->setOutline(nullptr);
  if (panel_ != nullptr) panel_->setContentView(nullptr);
  hosting_.reset();
  root_.reset();
  opacity_->dispose();
  offset_->dispose();
}

// 1.
void LockScreenCard::start() {
  if (started_) return;
  started_ = true;
  // 1. to 3. The session's lock and the screens' sleep and wake, and changes of the screens.
  observers_.push_back(services_.session.observeLock([this] { didLock(); }));
  observers_.push_back(services_.session.observeUnlock([this] { didUnlock(); }));
  observers_.push_back(services_.screens.observeParametersChanged([this] { screensChanged(); }));
  observers_.push_back(services_.session.observeScreensDidSleep([this] { didSleep(); }));
  observers_.push_back(services_.session.observeScreensDidWake([this] { didWake(); }));
  // 4.
  isLocked_ = services_.session.isScreenLocked();
  // 5. Each assignment of the three, and once at once, refreshes on a later turn.
  const auto refreshLater = [this] { services_.scheduler.post(lifeGuard_.guard([this] { refresh(); })); };
  for (tk::Listenable* property : std::initializer_list<tk::Listenable*>{&model_->hasPlayer, &model_->duration,
                                                                         &model_->hideDetails}) {
    modelListeners_.emplace_back(property, property->addListener(refreshLater));
  }
  refreshLater();
  // 6.
  prepare(0);
}

// 2.
void LockScreenCard::prepare(int attempt) {
  // 1.
  if (!services_.screens.mainScreen() && services_.screens.screens().empty()) {
    if (attempt >= kLastAttempt) return;
    services_.scheduler.scheduleOnce(kRetryDelay, lifeGuard_.guard([this, attempt] { prepare(attempt + 1); }));
    return;
  }
  // 2. and 3. A window made on a later attempt (a screen that came after
  // start-up) is placed as well. It stays off the screen until an entrance:
  // a hidden card's window, even a transparent one, lies over the desktop,
  // and where nothing blends windows it shows as a black box. Not deferred,
  // it has its number for the lock space all the same.
  if (panel_ == nullptr) {
    makePanel();
    place();
    panel_->setAlpha(0);
    panel_->setIgnoresMouseEvents(true);
  }
  // 4.
  services_.scheduler.scheduleOnce(kAttachDelay, lifeGuard_.guard([this, attempt] {
    if (panel_ == nullptr) return;
    if (services_.orbelSpace.attachForLockScreen(*panel_)) {
      refresh();
    } else if (attempt < kLastAttempt) {
      prepare(attempt + 1);
    }
  }));
}

// 3.
void LockScreenCard::makePanel() {
  platform::PanelWindow& panel = services_.panel;
  // 1. Non-activating, clear, kept when closed or the program deactivates.
  platform::PanelConfiguration configuration;
  configuration.hasShadow = true;
  configuration.level = platform::kStatusWindowLevel;
  configuration.collectionBehavior =
      platform::collection_behavior::kCanJoinAllSpaces | platform::collection_behavior::kStationary |
      platform::collection_behavior::kIgnoresCycle | platform::collection_behavior::kFullScreenAuxiliary;
  configuration.clearContentBackground = true;
  configuration.deferred = false;
  panel.configure(configuration);
  panel.setFrame(QRectF(0, 0, kPanelWidth, kPanelHeight));
  // 2. to 4. The glass container at (24, 24) from the top-left, 392 wide and
  // growing downwards, showing the card's root view; its opacity and its
  // offset below its place are what the entrances and exits animate.
  height_.setValue(cardHeight());
  hosting_ = std::make_unique<tk::RootViewWidget>();
  hosting_->resize(static_cast<int>(kPanelWidth), static_cast<int>(kPanelHeight));
  hosting_->setRootView(root_);
  panel.setContentView(hosting_.get());
  // The window shows only the glass, wherever its rise, drop and height
  // put it.
  panel.setOutline([this](QSizeF) { return glassOutline(); });
  outlineListener_ = outlineChanges_->addListener([this] {
    if (panel_ != nullptr) panel_->outlineChanged();
  });
  panel_ = &panel;
}

void LockScreenCard::mountCardView() {
  // The card is unseen until its first entrance, and its texts and symbols
  // would load the fonts on the program's way to its first frame: its tree
  // is built once, when an entrance is first asked for.
  if (cardViewMounted_) return;
  cardViewMounted_ = true;
  root_->setView(tk::make<tk::ListenableBuilder>(
      glassChanges_.get(),
      [this](tk::BuildContext&, const tk::ViewPtr& glass) -> tk::ViewPtr {
        return tk::SizedBox::expand(tk::make<tk::Stack>(std::vector<tk::ViewPtr>{tk::make<tk::Positioned>(
            tk::Positioned::Edges{.left = kGlassInset, .top = kGlassInset, .width = kGlassWidth,
                                  .height = height_.value()},
            tk::make<tk::Opacity>(opacity_->value(), tk::Transform::translate(0, offset_->value(), glass)))}));
      },
      tk::make<LockCardGlass>(tk::make<LockCardView>(*model_))));
}

QPainterPath LockScreenCard::glassOutline() const {
  QPainterPath path;
  path.addRoundedRect(QRectF(kGlassInset, kGlassInset + offset_->value(), kGlassWidth, height_.value()),
                      kCornerRadius, kCornerRadius);
  return path;
}

// 5.
void LockScreenCard::place() {
  if (panel_ == nullptr) return;
  auto screen = services_.screens.mainScreen();
  if (!screen) {
    const auto all = services_.screens.screens();
    if (all.empty()) return;
    screen = all.front();
  }
  const QRectF& bounds = screen->frame;
  const double cardTop = screen->top() - kTopShare * bounds.height();
  const QRectF frame(bounds.center().x() - kPanelWidth / 2, cardTop - kGlassTop, kPanelWidth, kPanelHeight);
  if (panel_->frame() != frame) panel_->setFrame(frame);
}

// 6.
void LockScreenCard::refresh() {
  if (panel_ == nullptr) return;
  // 1. and 2.
  const bool enabled = setting(kEnabledKey, true);
  const bool hide = setting(kHideDetailsKey, false);
  if (hide != model_->hideDetails()) model_->hideDetails.set(hide);
  // 3.
  place();
  // 4.
  setHeight(cardHeight(), isShown_);
  // 5.
  if (isLocked_ && enabled && model_->hasPlayer() && model_->isAwake()) {
    if (!isShown_) appear();
  } else if (isShown_) {
    disappear();
  }
}

bool LockScreenCard::setting(std::string_view key, bool fallback) const {
  const auto stored = services_.preferences.value(platform::SettingsPreferencesStore::kProgramDomain, key);
  if (!stored) return fallback;
  const bool* value = stored->get<bool>();
  return value != nullptr ? *value : fallback;
}

double LockScreenCard::cardHeight() const { return model_->isCompact() ? kCompactHeight : kFullHeight; }

// 7.
LockCardModel::AppearKind LockScreenCard::appearKind() const {
  const tk::MonoTime now = services_.scheduler.monotonicNow();
  if (lastWake_ && now - *lastWake_ < kWakeWindow) return Kind::wake;
  if (lockedAt_ && now - *lockedAt_ < kFreshLockWindow) return Kind::freshLock;
  return Kind::alreadyLocked;
}

// 8.
void LockScreenCard::appear() {
  mountCardView();
  const Kind kind = appearKind();
  isShown_ = true;
  ++fadeGeneration_;
  pendingAppear_ = tk::Timer::singleShot(entranceOf(kind).delay,
                                         lifeGuard_.guard([this, kind] { runAppear(kind); }), services_.scheduler);
}

// 9.
void LockScreenCard::runAppear(Kind kind) {
  // 1.
  if (!isShown_ || panel_ == nullptr) return;
  const bool reduced = tk::MotionSettings::reduceMotion();
  const Entrance entrance = entranceOf(kind);
  // 2.
  model_->gentleExit.set(false);
  model_->appearKind.set(kind);
  model_->appearedAt.set(services_.scheduler.monotonicNow());
  // 3. On the screen for as long as the card shows.
  panel_->setIgnoresMouseEvents(false);
  panel_->setAlpha(1);
  setHeight(cardHeight(), false);
  // 4. From the opacity shown now, which replaces any exit still under way.
  exitDelay_.cancel();
  opacity_->animateTo(1, tk::seconds(reduced ? 0.18 : entrance.fadeSeconds), tk::cubic(0.16, 1, 0.3, 1));
  // 5. The card starts below its place and springs up into it.
  if (reduced) {
    offset_->setValue(0);
  } else {
    // Over the whole settling time of the spring, released at rest: the
    // controller's own settling test is relative to its wide range and would
    // cut these few points short with a jump.
    const tk::Spring rise(entrance.riseResponse, kRiseDampingFraction);
    offset_->setValue(entrance.riseDistance);
    offset_->animateTo(0, rise.settlingDuration(), rise.curve());
  }
  // Last, so the window comes up with the entrance's first frame.
  panel_->orderFront();
  // 6.
  model_->presented.set(true);
  if (kind == Kind::freshLock && !reduced) model_->sweepToken.set(model_->sweepToken() + 1);
  // 7.
  services_.scheduler.scheduleOnce(kShadowAfterEntrance, lifeGuard_.guard([this] {
    if (panel_ != nullptr) panel_->invalidateShadow();
  }));
}

// 10.
void LockScreenCard::disappear() {
  // 1.
  isShown_ = false;
  pendingAppear_.cancel();
  const int generation = ++fadeGeneration_;
  // 2.
  if (panel_ == nullptr) return;
  const bool reduced = tk::MotionSettings::reduceMotion();
  // 3. The card leaves slowly while the lock screen stays up and awake.
  const bool gentle = isLocked_ && model_->isAwake();
  // 4.
  model_->gentleExit.set(gentle);
  panel_->setIgnoresMouseEvents(true);
  model_->presented.set(false);
  // 5. The fade holds the opacity shown now through its delay; the card
  // sinks from its place.
  const double seconds = gentle ? (reduced ? 0.32 : 0.52) : (reduced ? 0.11 : 0.14);
  const tk::CurvePtr curve = gentle ? tk::cubic(0.45, 0.05, 0.55, 0.95) : tk::cubic(0.32, 0, 0.67, 0);
  const double drop = gentle ? 10 : 6;
  opacity_->stop();
  if (!reduced) offset_->setValue(0);
  const auto run = [this, generation, seconds, curve, drop, reduced] {
    opacity_->animateBack(0, tk::seconds(seconds), curve).then(lifeGuard_.guard([this, generation](const auto&) {
      if (fadeGeneration_ != generation || panel_ == nullptr) return;
      panel_->setAlpha(0);
      panel_->orderOut();
    }));
    if (!reduced) offset_->animateTo(drop, tk::seconds(seconds), curve);
  };
  if (gentle && !reduced) {
    exitDelay_ = tk::Timer::singleShot(kGentleExitDelay, lifeGuard_.guard(run), services_.scheduler);
  } else {
    exitDelay_.cancel();
    run();
  }
}

// 11.
void LockScreenCard::hideAtOnce() {
  isShown_ = false;
  pendingAppear_.cancel();
  ++fadeGeneration_;
  exitDelay_.cancel();
  opacity_->setValue(0);
  offset_->setValue(0);
  model_->gentleExit.set(false);
  model_->presented.set(false);
  if (panel_ == nullptr) return;
  panel_->setIgnoresMouseEvents(true);
  panel_->setAlpha(0);
  panel_->orderOut();
}

// 12.
void LockScreenCard::setHeight(double height, bool animated) {
  if (panel_ == nullptr) return;
  // 1.
  heightTimer_.cancel();
  // 2.
  const double from = height_.value();
  if (std::abs(from - height) <= 0.5) return;
  // 3. Along the ease-out curve, one step per sixtieth of a second.
  if (animated && !tk::MotionSettings::reduceMotion()) {
    const tk::MonoTime start = services_.scheduler.monotonicNow();
    heightTimer_ = tk::Timer::periodic(kHeightTick, lifeGuard_.guard([this, start, from, height] {
      const double elapsed = std::chrono::duration<double>(services_.scheduler.monotonicNow() - start).count();
      const double t = std::min(elapsed / kHeightSeconds, 1.0);
      const double eased = 1 - std::pow(1 - t, 3);
      applyHeight(from + (height - from) * eased);
      if (t >= 1) {
        heightTimer_.cancel();
        if (panel_ != nullptr) panel_->invalidateShadow();
      }
    }), services_.scheduler);
    return;
  }
  // 4.
  applyHeight(height);
  panel_->invalidateShadow();
}

void LockScreenCard::applyHeight(double height) { height_.setValue(height); }

// 13.
void LockScreenCard::didLock() {
  isLocked_ = true;
  lockedAt_ = services_.scheduler.monotonicNow();
  refresh();
}

void LockScreenCard::didUnlock() {
  isLocked_ = false;
  lockedAt_.reset();
  refresh();
}

void LockScreenCard::didSleep() {
  model_->isAwake.set(false);
  hideAtOnce();
}

void LockScreenCard::didWake() {
  model_->isAwake.set(true);
  lastWake_ = services_.scheduler.monotonicNow();
  refresh();
}

void LockScreenCard::screensChanged() { refresh(); }

}  // namespace runner
