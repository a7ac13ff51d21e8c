/*
 * Keeps the state behind the lock-screen card and draws the card from it. The model takes updates
 * and clicks, publishes values that views listen to, and passes commands, seeks and speeds to its
 * callbacks; outputs and volume go through `devices_`. The view state rebuilds when a watched
 * value changes and lays out artwork, titles, waveform, progress and controls, which the output
 * picker replaces while open. Delayed steps of an output switch look at the switch state again
 * before acting. The waveform's shape, the paused look and the time text come from static
 * functions that depend only on their arguments.
 */
#include "macos/Runner/lock_card/LockCardView.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include <QLinearGradient>
#include <QPainter>

#include "macos/Runner/lock_card/CardButton.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "macos/Runner/lock_card/OutputControl.h"
#include "macos/Runner/lock_card/ProgressBlock.h"
#include "macos/Runner/lock_card/VolumeControl.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/frame_timeline.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/color_scheme.h"
#include "toolkit/views/filter_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/render_box.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"

namespace runner {

// The stamp starts at the present, so until an update replaces it, elapsedNow counts from the
// model's construction.
LockCardModel::LockCardModel(platform::CoreAudio& audio, tk::Scheduler& scheduler)
    : stamp(scheduler.now()), devices_(audio), scheduler_(scheduler) {}

LockCardModel::~LockCardModel() = default;

// --- Output picker ---

void LockCardModel::toggleOutputPicker() {
  // One entry point for both directions: an open picker is closed with its timers and state reset,
  // a closed one is prepared and opened.
  if (outputPickerOpen()) {
    closeOutputPicker();
    return;
  }
  // The list and the idle state are published before the picker opens, so its first build shows
  // the present devices and no failure from an earlier visit.
  refreshOutputs();
  switchState.set(SwitchState::idle());
  outputPickerOpen.set(true);
  armPickerTimer();
}

// Returning to idle does more than clear the display: a switch still waiting in pickOutput finds
// that it is no longer connecting and gives up. Calling this on a closed picker is harmless, and
// the view does so when the card is hidden.
void LockCardModel::closeOutputPicker() {
  pickerTimer.cancel();
  failTimer.cancel();
  outputPickerOpen.set(false);
  switchState.set(SwitchState::idle());
}

// Used on opening and again on a pick, to give the picker a fresh kPickerAutoClose. The guard ties
// the callback to the model's life.
void LockCardModel::armPickerTimer() {
  pickerTimer = tk::Timer::singleShot(kPickerAutoClose, lifeGuard_.guard([this] { closeOutputPicker(); }), scheduler_);
}

// The new list is built aside and published once, so listeners do not see a half-filled one. The
// kind of each device is worked out here from its name and built-in flag.
void LockCardModel::refreshOutputs() {
  std::vector<OutputDevice> devices;
  for (const auto& device : devices_.list()) {
    const QString name = QString::fromStdString(device.name);
    devices.push_back({device.id, name, classify(name, device.isBuiltIn), device.isCurrent});
  }
  outputDevices.set(std::move(devices));
}

// Shows the connecting state first and switches after kSwitchDelay. The device is copied into the
// delayed step, so rebuilding the device list in between does not affect it.
void LockCardModel::pickOutput(const OutputDevice& device) {
  // 1.
  armPickerTimer();
  // 2.
  if (device.isCurrent) {
    // There is nothing to switch, so picking the current device just dismisses the picker.
    closeOutputPicker();
    return;
  }
  // 3.
  failTimer.cancel();
  // The state carries the device's id, and the delayed step compares that id. If A is picked and
  // then B before A's delay is over, the state names B, so A's step returns and B's goes on.
  switchState.set(SwitchState::connecting(device.id));
  // 4. A later pick or a close in the meantime wins.
  scheduler_.scheduleOnce(kSwitchDelay, lifeGuard_.guard([this, device] {
    if (!(switchState() == SwitchState::connecting(device.id))) return;
    switchOutput(device.id, device.output, device.name);
  }));
}

// Runs when the delay of a pick is over. The published output, its name and the volume change only
// after the selection succeeded, so a failure leaves the card showing the output still in use.
void LockCardModel::switchOutput(platform::AudioObjectId device, Output kind, const QString& name) {
  // 5. The picker stays open on the failure for a while.
  if (!devices_.select(device)) {
    switchState.set(SwitchState::failed(device));
    // The callback checks that a failure is still showing, so it does not wipe the connecting
    // state of a pick made meanwhile.
    failTimer = tk::Timer::singleShot(kFailureShown, lifeGuard_.guard([this] {
      if (switchState().kind == SwitchState::Kind::failed) switchState.set(SwitchState::idle());
    }), scheduler_);
    return;
  }
  // 6.
  output.set(kind);
  outputName.set(name);
  // Both are read again after the switch: the list so that its current mark moves to the new
  // device, and the volume because the reading before the switch was made for the old output.
  refreshOutputs();
  refreshVolume();
  switchState.set(SwitchState::idle());
  scheduler_.scheduleOnce(kCloseAfterSwitch, lifeGuard_.guard([this] { closeOutputPicker(); }));
}

// --- Volume ---

void LockCardModel::refreshVolume() {
  // With no reading, only the support flag is lowered; the last volume and mute values stay as
  // they were.
  const auto current = devices_.volume();
  if (!current) {
    volumeSupported.set(false);
    return;
  }
  volumeSupported.set(true);
  volume.set(current->volume);
  volumeMuted.set(current->muted);
}

void LockCardModel::setVolume(float value) {
  // NaN fails the first test and counts as 0.
  const float clamped = value > 0 ? std::min(value, 1.0f) : 0.0f;
  // The value is published before it goes to the device, so the card follows the user's hand at
  // once. Out-of-range input is pulled in: 1.4 becomes 1 and -0.2 becomes 0. Setting any volume,
  // even 0, also clears the mute flag.
  volume.set(clamped);
  volumeMuted.set(false);
  devices_.setVolume(volume());
}

// --- Speed ---

QString LockCardModel::speedLabel() const {
  // A whole rate keeps one decimal, as in "2.0x", while others use the shortest form, as in
  // "1.25x". The index is used unchecked, so it must stay within `speeds`.
  const double rate = speeds[static_cast<std::size_t>(speedIndex())];
  if (rate == std::floor(rate)) return QString::asprintf("%.1fx", rate);
  return QString::number(rate, 'g', QLocale::FloatingPointShortest) + QStringLiteral("x");
}

// The remainder wraps the last index back to 0. The index is stored before the callback runs, so
// the rate sent is the new one.
void LockCardModel::cycleSpeed() {
  speedIndex.set((speedIndex() + 1) % static_cast<int>(speeds.size()));
  if (onSpeed) onSpeed(speeds[static_cast<std::size_t>(speedIndex())]);
}

// --- Position ---

double LockCardModel::elapsedNow(tk::WallTime at) const {
  // While paused the stamp plays no part: the position stays where the last update or seek put it.
  if (!isPlaying()) return elapsed();
  // A stamp from the peer may lie anywhere a time point can hold, so the
  // difference is taken in floating point, where it cannot overflow.
  const double since = std::chrono::duration<double>(at.time_since_epoch()).count() -
                      std::chrono::duration<double>(stamp().time_since_epoch()).count();
  // With elapsed 30 and a stamp 12 seconds old the position is 42, or 40 when the track is 40
  // long. A stamp in the future counts as 0 seconds passed, so the position never falls below
  // `elapsed` through clock differences.
  double position = elapsed() + std::max(0.0, since);
  // A duration that is absent, zero, negative or NaN sets no cap.
  if (duration() && *duration() > 0) position = std::min(position, *duration());
  return position;
}

void LockCardModel::skip(double delta) {
  // The step starts from the position now, not from the last reported one. From 8 seconds, -15
  // gives 0; from 50 seconds in a 60-second track, +15 gives 60.
  double position = std::max(0.0, elapsedNow(scheduler_.now()) + delta);
  // Only a finite length caps the position, and no cap takes it below 0.
  if (duration() && std::isfinite(*duration())) position = std::max(0.0, std::min(position, *duration()));
  // The seek crosses to the peer as a number it can act on.
  if (!std::isfinite(position)) return;
  // Position and stamp form a pair: elapsedNow adds the time since the stamp to `elapsed`. Setting
  // both here makes the card continue from the target without waiting for the peer to answer.
  elapsed.set(position);
  stamp.set(scheduler_.now());
  if (onSeek) onSeek(position);
}

// --- Commands ---

void LockCardModel::send(Command command) {
  // Stored with the monotonic time, so a change of the wall clock cannot stretch or shorten the
  // window that consumeDirection measures. A later command replaces an earlier one.
  lastCommand = std::make_pair(command, scheduler_.monotonicNow());
  if (onCommand) onCommand(command);
}

// Tells which way a new track came in: -1 after previous, 1 after next, and 0 after a toggle, an
// old command or none. The record is cleared even when it has expired, so one command explains at
// most one track change.
int LockCardModel::consumeDirection() {
  if (!lastCommand) return 0;
  const auto [command, when] = *lastCommand;
  lastCommand.reset();
  // A command exactly kDirectionWindow old is already too old.
  if (scheduler_.monotonicNow() - when >= kDirectionWindow) return 0;
  switch (command) {
    case Command::previous:
      return -1;
    case Command::next:
      return 1;
    case Command::toggle:
      return 0;
  }
  return 0;
}

// Compact means that no progress can be shown. The test is written as "not greater than 0" so that
// a NaN duration counts as none; an infinite duration is not compact.
bool LockCardModel::isCompact() const { return hideDetails() || !duration() || !(*duration() > 0); }

// --- Static helpers ---

std::string_view LockCardModel::rawValue(Command command) {
  // These strings are sent over the channel as the command's argument, so changing one changes
  // what the peer receives.
  switch (command) {
    case Command::previous:
      return "previous";
    case Command::toggle:
      return "toggle";
    case Command::next:
      return "next";
  }
  return "toggle";
}

// The built-in flag outranks the name. Letter case is ignored, and the order matters: "AirPods
// Pro" also contains "airpods", so the longer names have to be tested first.
LockCardModel::Output LockCardModel::classify(const QString& name, bool builtIn) {
  if (builtIn) return Output::speakers;
  const QString lower = name.toLower();
  if (lower.contains(QLatin1String("airpods max"))) return Output::airpodsMax;
  if (lower.contains(QLatin1String("airpods pro"))) return Output::airpodsPro;
  if (lower.contains(QLatin1String("airpods"))) return Output::airpods;
  if (lower.contains(QLatin1String("headphone")) || lower.contains(QLatin1String("headset")) ||
      lower.contains(QLatin1String("beats"))) {
    return Output::headphones;
  }
  return Output::other;
}

QString LockCardModel::formatted(double seconds) {
  // Beyond a 64-bit count of seconds (or not a number) there is no position to show.
  constexpr double kLimit = 9.2e18;
  // The limit has to be tested before the cast below, because converting a double outside the
  // 64-bit range is undefined.
  if (!std::isfinite(seconds) || seconds >= kLimit) return QStringLiteral("0:00");
  const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
  // Minutes are not split into hours: 3725 seconds gives "62:05". Negative input was raised to 0
  // and shows as "0:00".
  return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

// --- The card's root view ---

std::array<double, 4> LockCardView::liveHeights(tk::WallTime at, double growth) {
  // Each bar moves between the base of 3 and the base plus its amplitude. The tallest reaches 3 +
  // 10 = 13, which is the height of the box that bars draws into, so raising a value here needs a
  // taller box.
  static constexpr std::array<double, 4> kAmplitude{7.2, 10, 8.6, 5.8};
  static constexpr std::array<double, 4> kPhase{0, 0.22, 0.46, 0.14};
  constexpr double kBase = 3;
  constexpr double kPeriod = 0.96;
  // Seconds since 2001-01-01 00:00:00 UTC, in whole microseconds first so a
  // large instant keeps its precision until the cycle is reduced.
  constexpr std::int64_t kReferenceMicros = 978307200LL * 1000000LL;
  // Relies on wall times counting in microseconds, as the reference does. Integer subtraction
  // loses nothing, while a double would lose fine steps for very large values.
  const std::int64_t micros = at.time_since_epoch().count() - kReferenceMicros;
  // clamp passes NaN through, so it is replaced by 0 first; the bars then rest at the base height.
  const double g = std::isnan(growth) ? 0.0 : std::clamp(growth, 0.0, 1.0);
  std::array<double, 4> heights{};
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const double t = static_cast<double>(micros) / 1e6;
    // The phase is a delay in seconds, so the second bar repeats the first one's rhythm 0.22
    // seconds later. A negative u needs no care, since the cosine is the same for u and -u.
    double u = (t - kPhase[i]) / kPeriod;
    u -= std::trunc(u);  // the cosine's cycle, kept precise for large T
    heights[i] = kBase + g * kAmplitude[i] * (0.5 - 0.5 * std::cos(2 * M_PI * u));
  }
  return heights;
}

tk::ColorMatrix LockCardView::pausedMatrix(double saturation, double brightness) {
  // Saturation mixes each channel with the luminance (sRGB weights); the
  // brightness is an offset in channel units.
  const double s = saturation;
  // The three weights add up to 1, so each row of the matrix sums to 1 and a grey pixel keeps its
  // value at any saturation. Saturation 1 leaves colours as they are, and 0 puts the luminance in
  // all three channels.
  const double r = 0.2126 * (1 - s), g = 0.7152 * (1 - s), b = 0.0722 * (1 - s);
  // A brightness of -0.14 takes 35.7 off each colour channel; the alpha row has no offset.
  const double offset = brightness * 255;
  return tk::ColorMatrix{{r + s, g, b, 0, offset,  //
                          r, g + s, b, 0, offset,  //
                          r, g, b + s, 0, offset,  //
                          0, 0, 0, 1, 0}};
}

// Stays at 0 for the delay of the given kind, then rises to 1 within 0.24 seconds, fast at first.
// For a fresh lock at 0.315 seconds, e is 0.12, `rest` is 0.5 and the result is 1 - 0.125 = 0.875.
double LockCardView::growth(double sinceAppeared, LockCardModel::AppearKind kind) {
  using Kind = LockCardModel::AppearKind;
  const double delay = kind == Kind::freshLock ? 0.195 : kind == Kind::alreadyLocked ? 0.09 : 0.06;
  // An unknown time counts as long past, so the bars are shown fully grown.
  if (std::isnan(sinceAppeared)) return 1.0;
  const double e = sinceAppeared - delay;
  if (e >= 0.24) return 1.0;
  const double rest = 1.0 - std::max(e, 0.0) / 0.24;
  return 1.0 - rest * rest * rest;
}

namespace {

constexpr double kArtworkSide = 56;

// `child` through the artwork's paused look.
tk::ViewPtr dimmedArtwork(double saturation, double brightness, tk::ViewPtr child);

// A row of four capsules 2.5 wide and 2.5 apart, centred in 18 × 13.
tk::ViewPtr bars(const std::array<double, 4>& heights, QColor color) {
  // Four bars and three gaps take 7 × 2.5 = 17.5 of the 18 points. Gaps go before each bar but the
  // first, which keeps the row centred.
  std::vector<tk::ViewPtr> row;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    if (i > 0) row.push_back(tk::make<tk::SizedBox>(2.5, 0.0));
    row.push_back(tk::make<tk::SizedBox>(
        2.5, heights[i],
        tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = color, .borderRadius = tk::BorderRadius::continuousAll(1.25)})));
  }
  return tk::make<tk::SizedBox>(18.0, 13.0,
                                tk::make<tk::Center>(tk::make<tk::Row>(std::move(row), tk::MainAxisAlignment::center,
                                                                       tk::CrossAxisAlignment::center,
                                                                       tk::MainAxisSize::min)));
}

std::array<double, 4> mix(const std::array<double, 4>& from, const std::array<double, 4>& to, double t) {
  std::array<double, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = tk::lerp(from[i], to[i], t);
  return out;
}

// The sweep's band: a soft diagonal light crossing the card, placed by the
// sweep's progress at each paint, so its frames repaint without a rebuild.
class SweepPainter final : public tk::CustomPainter {
 public:
  SweepPainter(std::shared_ptr<const tk::AnimationController> progress, bool dark)
      : progress_(std::move(progress)), dark_(dark) {}
  void paint(QPainter& painter, QSizeF size) const override {
    // The band's left edge travels from -0.5 to 1.1 card widths. With a width of 0.55, it starts
    // with just 0.05 of a width over the card and ends beyond the right edge.
    const double x = tk::lerp(-0.5, 1.1, LockMotion::easeOut()->transform(progress_->value()));
    const double w = size.width();
    const double h = size.height();
    // The band reaches 0.3 of the height past the card at top and bottom, which leaves room for
    // the tilt below.
    const QRectF band(w * x, -0.3 * h, 0.55 * w, 1.6 * h);
    painter.save();
    // Clipped by the painter rather than through a layer: the band is faint
    // and soft, so its edge along the card's outline needs no antialiasing.
    painter.setClipPath(tk::continuousRoundedRect(QRectF(QPointF(0, 0), size), 24), Qt::IntersectClip);
    // Moving to the centre, rotating and moving back turns the band about its own middle; rotating
    // alone would turn it about the card's corner and shift its path. The clip is set before this,
    // so it stays upright with the card.
    painter.translate(band.center());
    painter.rotate(-22);
    painter.translate(-band.center());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, whiteAt(dark_ ? 0.12 : 0.22));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(band, gradient);
    painter.restore();
  }
  // Compares the controller and not its value. Moving frames are driven by the controller handed
  // to CustomPaint in sweepLayer, so this test only has to catch a new controller or a changed
  // theme. The cast expects the old painter to be of this same class.
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const SweepPainter&>(old);
    return o.progress_ != progress_ || o.dark_ != dark_;
  }

 private:
  std::shared_ptr<const tk::AnimationController> progress_;
  bool dark_;
};

class LockCardViewState final : public tk::State<LockCardView> {
 public:
  void initState() override {
    LockCardModel& model = *view().model;
    // Every published value of `presented` counts, the one found now too;
    // it is answered before the view listens to what the answer changes.
    present();
    // Has to be answered on each publish and not just noted: the reaction refreshes the volume or
    // closes the picker, and the rebuild then shows the result.
    presentedId_ = model.presented.addListener([this] {
      present();
      setState();
    });
    // A value that build reads but this list leaves out will not cause a rebuild by itself.
    // Position, stamp and volume are absent, so their frequent changes do not rebuild the whole
    // card.
    watch_.start({&model.title, &model.artist, &model.sourceName, &model.artwork, &model.artworkVersion,
                  &model.isPlaying, &model.duration, &model.outputPickerOpen, &model.isSpokenWord,
                  &model.hideDetails, &model.appearKind, &model.gentleExit, &model.appearedAt, &model.trackID,
                  &model.trackDirection, &model.isAwake},
                 [this] { setState(); });
    // The sweep token found now is history: only raises sweep.
    sweepId_ = model.sweepToken.addListener([this] { playSweep(); });
    sweep_ = tk::AnimationController::create(seconds(LockCardView::kSweepDuration));
    // Starting from the model's present values makes the first build see no artwork change, so
    // noteArtworkChange leaves the swap timing at its default.
    shownHidden_ = model.hideDetails();
    shownVersion_ = model.artworkVersion();
  }

  // Listeners and timers go before the controller is disposed, because their callbacks use the
  // controller and this state.
  void dispose() override {
    LockCardModel& model = *view().model;
    watch_.stop();
    model.presented.removeListener(presentedId_);
    model.sweepToken.removeListener(sweepId_);
    sweepStart_.cancel();
    sweepEnd_.cancel();
    sweep_->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    LockCardModel& model = *view().model;
    const Ink ink{tk::ColorSchemeSettings::isDark()};
    const bool reduceMotion = tk::MotionSettings::reduceMotion();
    const bool open = model.outputPickerOpen();
    const CardTiming pickerTiming = easeOutTiming(reduceMotion ? 0.12 : 0.20);
    // Must run before artwork is called below, which reads the swap reason recorded here.
    noteArtworkChange();

    std::vector<tk::ViewPtr> parts{artwork(ink, reduceMotion), titles(ink, reduceMotion), waveform(ink, reduceMotion),
                                   progress(ink, reduceMotion), controlRow(ink, reduceMotion)};
    // The content stops taking clicks as soon as the picker opens, not when it has faded out. The
    // picker's own pointer guard is the reverse, so one of the two layers takes input at any
    // moment.
    tk::ViewPtr content = tk::make<tk::IgnorePointer>(tk::make<tk::Stack>(std::move(parts)), open);
    // The picker replaces the content: one progress fades one out and the
    // other in, the picker rising 4 points into place.
    auto layers = tk::make<tk::TweenAnimationBuilder<double>>(
        open ? 1.0 : 0.0, pickerTiming.duration,
        [this, ink, reduceMotion, open](tk::BuildContext&, const double& shown, const tk::ViewPtr& child) {
          std::vector<tk::ViewPtr> stack{tk::Positioned::fill(tk::make<tk::Opacity>(1.0 - shown, child))};
          // The picker is in the tree from the first frame of opening, when `shown` is still 0,
          // until it has fully faded after closing. While it is closed and invisible it is not
          // built.
          if (shown > 0 || open) {
            const double rise = reduceMotion ? 0.0 : 4.0 * (1.0 - shown);
            stack.push_back(tk::Positioned::fill(tk::make<tk::IgnorePointer>(
                tk::make<tk::Opacity>(shown, tk::Transform::translate(
                                                 0, rise, tk::make<OutputPicker>(*view().model, ink, view().symbols))),
                !open)));
          }
          return tk::make<tk::Stack>(std::move(stack));
        },
        pickerTiming.curve, content);

    std::vector<tk::ViewPtr> card{tk::Positioned::fill(layers)};
    // Added last, so the sweep paints over both the content and the picker.
    if (sweepVisible_) card.push_back(tk::Positioned::fill(sweepLayer(ink)));
    // A duration of 0 makes the height jump to its new value under reduced motion, in step with
    // the control row, which picks its timing the same way.
    const CardTiming reflow = reduceMotion ? CardTiming{tk::Duration(0), tk::Duration(0), tk::Curves::linear}
                                           : springTiming(LockMotion::reflow());
    return tk::make<tk::Align>(
        tk::Alignment::topLeft(),
        tk::make<tk::TweenAnimationBuilder<double>>(
            LockCardView::heightFor(model), reflow.duration,
            [](tk::BuildContext&, const double& height, const tk::ViewPtr& child) -> tk::ViewPtr {
              return tk::make<tk::SizedBox>(LockCardView::kWidth, height, child);
            },
            reflow.curve, tk::make<tk::Stack>(std::move(card))));
  }

 private:
  // --- Reactions ---

  void present() {
    // The volume may have been changed elsewhere while the card was hidden, so it is read on each
    // showing. Hiding closes the picker, so the card does not come back with it open.
    LockCardModel& model = *view().model;
    if (model.presented()) {
      model.refreshVolume();
    } else {
      model.closeOutputPicker();
    }
  }

  void playSweep() {
    if (tk::MotionSettings::reduceMotion()) return;
    // A new raise during a running sweep starts it over: the controller goes back to 0, and both
    // timers are set anew.
    sweep_->stop();
    sweep_->setValue(0);
    sweepVisible_ = true;
    setState();
    sweepStart_ = tk::Timer::singleShot(seconds(LockCardView::kSweepDelay), [this] { sweep_->forward(0.0); },
                                        view().model->scheduler());
    // Counted from the raise and not from the start of the motion, so kSweepShown has to cover the
    // delay and the sweep's duration together, or the band is cut off on its way.
    sweepEnd_ = tk::Timer::singleShot(
        seconds(LockCardView::kSweepShown),
        [this] {
          sweep_->stop();
          setState([this] { sweepVisible_ = false; });
        },
        view().model->scheduler());
  }

  // --- Parts ---

  tk::ViewPtr entrance(LockMotion::Slot slot, double rise, double scale, tk::ViewPtr child,
                       tk::Alignment anchor = tk::Alignment::center()) const {
    return tk::make<Entrance>(Entrance::of(*view().model, slot, rise, scale, anchor), std::move(child));
  }

  // Which change swapped the artwork's content last: hiding or showing the
  // details (on the glyph pop), or a new artwork (eased out after a beat),
  // which governs when both come at once. Kept until the next swap, so the
  // rebuilds of a running swap keep its timing.
  void noteArtworkChange() {
    const LockCardModel& model = *view().model;
    const bool hiddenChanged = model.hideDetails() != shownHidden_;
    const bool versionChanged = model.artworkVersion() != shownVersion_;
    // Hidden details count as identity -1 whatever the version, so a new artwork arriving while
    // hidden is no swap and leaves the recorded reason alone.
    const int before = shownHidden_ ? -1 : shownVersion_;
    const int after = model.hideDetails() ? -1 : model.artworkVersion();
    shownHidden_ = model.hideDetails();
    shownVersion_ = model.artworkVersion();
    // `shownHidden_` already holds the new state here. Details that come back together with a new
    // version give false and the artwork timing; details that get hidden together with one give
    // true and the pop.
    if (before != after) swappedByDetails_ = hiddenChanged && !(versionChanged && !shownHidden_);
  }

  tk::ViewPtr artwork(Ink ink, bool reduceMotion) const {
    const LockCardModel& model = *view().model;
    const bool hidden = model.hideDetails();
    const int identity = hidden ? -1 : model.artworkVersion();
    // Reduced motion outranks the reason of the swap. Only the new-artwork timing has a delay,
    // 0.04 seconds, which is passed on as the switcher's delay below.
    const CardTiming change = reduceMotion        ? easeOutTiming(0.14)
                              : swappedByDetails_ ? springTiming(LockMotion::glyphPop())
                                                  : easeOutTiming(0.26, 0.04);
    auto switcher = tk::make<tk::AnimatedSwitcher>(
        artworkContent(ink, hidden, identity), change.duration,
        [reduceMotion](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool incoming) {
          const double t = std::clamp(animation->value(), 0.0, 1.0);
          // The incoming picture grows from 0.94 to full size, while the outgoing one keeps its
          // size and just fades, so the two do not shrink and grow against each other.
          const double scale = reduceMotion || !incoming ? 1.0 : 0.94 + 0.06 * t;
          return tk::make<tk::Opacity>(t, tk::Transform::scale(scale, child));
        });
    switcher->switchInCurve = change.curve;
    switcher->switchOutCurve = change.curve;
    switcher->switchInDelay = change.delay;
    const CardTiming pop = reduceMotion ? easeOutTiming(0.14) : springTiming(LockMotion::glyphPop());
    auto badge = tk::make<tk::TweenAnimationBuilder<double>>(
        hidden ? 1.0 : 0.0, pop.duration,
        [ink, reduceMotion](tk::BuildContext&, const double& t, const tk::ViewPtr&) -> tk::ViewPtr {
          // The scale follows the spring unclamped and may pass 1 for a moment, whereas the
          // opacity below is held to its valid range.
          const double scale = reduceMotion ? 1.0 : 0.4 + 0.6 * t;
          QColor disc = ink.pick(greyLevel(0.11), QColor(Qt::white));
          disc.setAlphaF(0.9f);
          return tk::make<tk::Opacity>(
              std::clamp(t, 0.0, 1.0),
              tk::Transform::scale(
                  scale, tk::make<tk::DecoratedBox>(
                             tk::BoxDecoration{.color = disc, .shape = tk::BoxShape::circle},
                             tk::make<tk::Center>(tk::make<CardSymbol>(QStringLiteral("lock.fill"), 8.5,
                                                                       ink.pick(whiteAt(0.95), blackAt(0.88)))))));
        },
        pop.curve);
    // 28 + 20 - 7 = 41: the badge's centre lies 20 right of and below the tile's centre. Being 14
    // wide, it spans 41 to 55 and stays inside the 56-point tile, which matters because the tile
    // is clipped.
    const double badgeLeft = kArtworkSide / 2 + 20 - 7;
    auto tile = tk::make<tk::Stack>(std::vector<tk::ViewPtr>{tk::Positioned::fill(switcher),
                                                             placeAt(badgeLeft, badgeLeft, badge, 14.0, 14.0)});
    const tk::BorderRadius corners = tk::BorderRadius::continuousAll(12);
    // The border is drawn over the clipped tile and not inside it, so the clip does not cut into
    // the thin line and a picture does not cover it.
    auto framed = tk::make<tk::Stack>(std::vector<tk::ViewPtr>{
        tk::Positioned::fill(tk::make<tk::ClipRRect>(corners, tile)),
        tk::Positioned::fill(tk::make<tk::DecoratedBox>(tk::BoxDecoration{
            .border = tk::Border{ink.pick(whiteAt(0.16), blackAt(0.10)), 0.5}, .borderRadius = corners})),
    });
    // The shadow lies outside the tile, where its colour filter cuts off.
    auto shadow = tk::make<tk::DecoratedBox>(tk::BoxDecoration{
        .borderRadius = corners,
        .boxShadow = {tk::BoxShadow{.color = ink.pick(blackAt(0.24), blackAt(0.16)), .offset = {0, 3}, .blurRadius = 8}}});
    const CardTiming pause = easeOutTiming(reduceMotion ? 0.14 : 0.24);
    auto dimmed = tk::make<tk::TweenAnimationBuilder<double>>(
        model.isPlaying() ? 0.0 : 1.0, pause.duration,
        [](tk::BuildContext&, const double& paused, const tk::ViewPtr& child) {
          // Fully paused means a saturation of 0.15 and a brightness of -0.14; playing gives 1 and
          // 0, which leaves the picture unchanged.
          return dimmedArtwork(tk::lerp(1.0, 0.15, paused), tk::lerp(0.0, -0.14, paused), child);
        },
        pause.curve, framed);
    auto artwork = tk::make<tk::Stack>(
        std::vector<tk::ViewPtr>{tk::Positioned::fill(shadow), tk::Positioned::fill(dimmed)});
    return placeAt(16, 16, entrance(LockMotion::Slot::artwork, 5, 0.92, tk::make<tk::RepaintBoundary>(artwork)),
                   kArtworkSide, kArtworkSide);
  }

  tk::ViewPtr artworkContent(Ink ink, bool hidden, int identity) const {
    const LockCardModel& model = *view().model;
    if (!hidden && model.artwork()) {
      return tk::makeKeyed<tk::Image>(tk::Key(identity), model.artwork(), kArtworkSide, kArtworkSide,
                                      tk::BoxFit::cover);
    }
    return tk::makeKeyed<tk::DecoratedBox>(
        tk::Key(identity),
        tk::BoxDecoration{.color = ink.pick(whiteAt(0.12), blackAt(0.08)), .borderRadius = tk::BorderRadius::continuousAll(12)},
        tk::make<tk::Center>(
            tk::make<CardSymbol>(QStringLiteral("music.note"), hidden ? 20 : 22, ink.pick(whiteAt(0.55), blackAt(0.48)))));
  }

  tk::ViewPtr titles(Ink ink, bool reduceMotion) const {
    LockCardModel& model = *view().model;
    const bool hidden = model.hideDetails();
    // As with the artwork, -1 stands for hidden, so tracks changing behind hidden details do not
    // animate the fixed text.
    const int identity = hidden ? -1 : model.trackID();
    const QString title = hidden ? QStringLiteral("Now Playing") : model.title();
    const QString subtitle = hidden                    ? QStringLiteral("Hidden on Lock Screen")
                             : model.artist().isEmpty() ? model.sourceName()
                                                        : model.artist();
    QColor titleColor = ink.pick(whiteAt(0.96), blackAt(0.88));
    // Scales the alpha the colour already has: on a dark card the paused title goes from 0.96 to
    // 0.864.
    if (!model.isPlaying()) titleColor.setAlphaF(titleColor.alphaF() * 0.9f);
    const double w = LockCardView::subtitleWidth(model.isSpokenWord(), hidden);
    std::vector<tk::ViewPtr> layers{
        placeAt(84, 22,
                trackLine(FadingText::Props{title, 15, 600, -0.2, titleColor, 258, 238}, identity, 0.055,
                          reduceMotion)),
        placeAt(84, 44,
                trackLine(FadingText::Props{subtitle, 13, 400, -0.1, ink.pick(whiteAt(0.66), blackAt(0.60)), w, w - 20},
                          identity, 0.08, reduceMotion)),
    };
    // Shown for spoken word only, beside the subtitle. subtitleWidth gets the same two flags, so
    // the capsule's condition and that width have to be kept in step.
    if (model.isSpokenWord() && !hidden) layers.push_back(placeAt(304, 43, tk::make<SpeedCapsule>(model, ink)));
    return tk::Positioned::fill(
        entrance(LockMotion::Slot::text, 5, 1, tk::make<tk::RepaintBoundary>(tk::make<tk::Stack>(std::move(layers)))));
  }

  // A title line that overlaps the old and the new line at a track change:
  // the new one slides in by the change's direction (or rises without one)
  // while the old one fades.
  tk::ViewPtr trackLine(FadingText::Props props, int identity, double delay, bool reduceMotion) const {
    // Taken when the line is built and kept by the transition. The channel sets the direction
    // before it raises the track ID, so a build caused by the new ID finds the matching direction.
    const int direction = view().model->trackDirection();
    const CardTiming timing = reduceMotion ? easeOutTiming(0.14) : springTiming(LockMotion::trackSlide(), seconds(delay));
    auto switcher = tk::make<tk::AnimatedSwitcher>(
        tk::make<FadingText>(std::move(props), tk::Key(identity)), timing.duration,
        [reduceMotion, direction](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool incoming) {
          const double t = std::clamp(animation->value(), 0.0, 1.0);
          double dx = 0, dy = 0;
          if (incoming && !reduceMotion) {
            // After "next" the new line starts 10 points to the right and moves left into place;
            // after "previous" it comes from the left. With no direction it starts 4 points low
            // and rises.
            if (direction != 0) dx = 10.0 * direction * (1.0 - t);
            else dy = 4.0 * (1.0 - t);
          }
          return tk::make<tk::Opacity>(t, tk::Transform::translate(dx, dy, child));
        },
        [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) -> tk::ViewPtr {
          // The current line goes last and so paints over the fading ones; aligning at the top
          // left keeps lines of different width starting at the same point.
          std::vector<tk::ViewPtr> all(previous);
          all.push_back(current);
          return tk::make<tk::Stack>(std::move(all), tk::Alignment::topLeft());
        });
    switcher->switchInCurve = timing.curve;
    switcher->switchOutCurve = timing.curve;
    switcher->switchInDelay = timing.delay;
    return switcher;
  }

  tk::ViewPtr waveform(Ink ink, bool reduceMotion) const {
    const LockCardModel& model = *view().model;
    const QColor green = ink.pick(QColor::fromRgbF(0.188, 0.82, 0.345, 0.92), QColor::fromRgbF(0.141, 0.541, 0.239, 0.96));
    const QColor grey = ink.pick(whiteAt(0.34), blackAt(0.30));
    static constexpr std::array<double, 4> kFlat{2.5, 2.5, 2.5, 2.5};
    static constexpr std::array<double, 4> kStill{5, 11, 8, 4};
    const bool playing = model.isPlaying();
    const bool awake = model.isAwake();
    // The callbacks read the model through this pointer on each frame, so a new appearance time or
    // kind takes effect without waiting for a rebuild. The model has to outlive the view.
    const LockCardModel* m = &model;
    const tk::Duration change = reduceMotion ? tk::Duration(0) : seconds(0.22);
    auto drawn = tk::make<tk::TweenAnimationBuilder<double>>(
        playing ? 1.0 : 0.0, change,
        [=](tk::BuildContext&, const double& p, const tk::ViewPtr&) -> tk::ViewPtr {
          const QColor color = tk::lerp(grey, green, p);
          // A fully paused waveform is a fixed flat picture with no frame timeline behind it.
          if (p <= 0) return bars(kFlat, grey);
          // Under reduced motion the bars take a fixed uneven shape and do not follow the clock.
          if (reduceMotion) return bars(mix(kFlat, kStill, p), color);
          // Live: a picture of the clock, redrawn at most 30 times a second
          // and not at all while paused or while the screens sleep.
          return tk::make<tk::FrameTimeline>(
              LockCardView::kWaveFramesPerSecond,
              [m, p, color](tk::BuildContext&, tk::WallTime now) {
                // Both times are monotonic, so a change of the wall clock cannot restart the
                // growth. The wave itself runs on the wall time given as `now`.
                const double since = std::chrono::duration<double>(m->scheduler().monotonicNow().time_since_epoch()).count() -
                                     std::chrono::duration<double>(m->appearedAt().time_since_epoch()).count();
                const double g = LockCardView::growth(since, m->appearKind());
                // p blends from the flat bars to the moving ones, so starting and pausing pass
                // through the heights in between instead of jumping.
                return bars(mix(kFlat, LockCardView::liveHeights(now, g), p), color);
              },
              !playing || !awake);
        },
        LockMotion::easeOut());
    return placeAt(356, 28, entrance(LockMotion::Slot::wave, 0, 1, tk::make<tk::RepaintBoundary>(drawn)), 18.0, 13.0);
  }

  tk::ViewPtr progress(Ink ink, bool reduceMotion) const {
    LockCardModel& model = *view().model;
    const CardTiming timing = easeOutTiming(reduceMotion ? 0.10 : 0.18);
    tk::ViewPtr block;
    // In the compact layout the block stays null. The switcher then has an old child to fade out
    // and no new one, which is why the layout callback below tests `current` before adding it.
    if (!model.isCompact()) {
      block = tk::makeKeyed<Entrance>(tk::Key("progress"), Entrance::of(model, LockMotion::Slot::progress, 0, 1),
                                      tk::make<ProgressBlock>(model, ink));
    }
    // Comes in from 4 points above and leaves the same way.
    auto switcher = tk::make<tk::AnimatedSwitcher>(
        block, timing.duration,
        [reduceMotion](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool) {
          const double t = std::clamp(animation->value(), 0.0, 1.0);
          return tk::make<tk::Opacity>(t, tk::Transform::translate(0, reduceMotion ? 0.0 : -4.0 * (1.0 - t), child));
        },
        [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) -> tk::ViewPtr {
          std::vector<tk::ViewPtr> all(previous);
          if (current) all.push_back(current);
          return tk::make<tk::Stack>(std::move(all), tk::Alignment::topLeft());
        });
    switcher->switchInCurve = timing.curve;
    switcher->switchOutCurve = timing.curve;
    return tk::Positioned::fill(switcher);
  }

  tk::ViewPtr controlRow(Ink ink, bool reduceMotion) const {
    LockCardModel& model = *view().model;
    const auto buttons = transportButtons(model.isSpokenWord(), model.isPlaying());
    const CardTiming reflow = reduceMotion ? CardTiming{tk::Duration(0), tk::Duration(0), tk::Curves::linear}
                                           : springTiming(LockMotion::reflow());
    LockCardModel* m = &model;
    // Copied, because the tween's callback outlives this call.
    const SymbolSet symbols = view().symbols;
    // The row's elements glide to the new layout's place, keyed to the
    // play/pause button's top.
    auto row = tk::make<tk::TweenAnimationBuilder<double>>(
        LockCardView::controlRowY(model.isCompact()), reflow.duration,
        [m, ink, buttons, symbols](tk::BuildContext&, const double& y, const tk::ViewPtr&) -> tk::ViewPtr {
          std::vector<tk::ViewPtr> elements{placeAt(16, y, tk::make<VolumeControl>(*m, ink))};
          for (const TransportButton& b : buttons) {
            const bool middle = b.action == TransportButton::Action::toggle;
            const auto action = b.action;
            // The middle button is 32 high and the others 28, so raising it by 2 lines up the
            // centres: y - 2 + 16 equals y + 14. Keys come from x, which is the same for both
            // kinds of track, so a button keeps its state when its symbol changes.
            elements.push_back(placeAt(
                b.x, middle ? y - 2 : y,
                tk::make<CardButton>(
                    CardButton::Props{
                        .size = b.size,
                        .glyph = b.glyph,
                        .glyphSize = b.glyphSize,
                        .weight = b.weight,
                        .tint = middle ? ink.pick(QColor(Qt::black), QColor(Qt::white)) : ink.pick(whiteAt(0.95), blackAt(0.88)),
                        .ink = ink,
                        .nudge = b.nudge,
                        .label = b.label,
                        .fill = middle ? std::optional<QColor>(ink.pick(QColor(Qt::white), greyLevel(0.11))) : std::nullopt,
                        .action = [m, action] { perform(*m, action); },
                    },
                    tk::Key(static_cast<int>(b.x)))));
          }
          // The box runs from the card's left edge to 376 and aligns its content to the right, so
          // the output control grows leftwards when its content gets wider.
          elements.push_back(placeAt(0, y,
                                     tk::make<tk::Align>(tk::Alignment::centerRight(),
                                                         tk::make<OutputControl>(*m, ink, symbols)),
                                     376.0, 28.0));
          // The box has the full height in both layouts, so the row keeps one size while its
          // elements glide to another y.
          return tk::make<tk::RepaintBoundary>(tk::make<tk::SizedBox>(
              LockCardView::kWidth, LockCardView::kFullHeight, tk::make<tk::Stack>(std::move(elements))));
        },
        reflow.curve);
    return tk::Positioned::fill(tk::make<tk::Align>(
        tk::Alignment::topLeft(),
        entrance(LockMotion::Slot::controls, 4, 0.94, row, tk::Alignment{0.0, 0.64})));
  }

  tk::ViewPtr sweepLayer(Ink ink) const {
    // The layer ignores the pointer, so the controls beneath stay clickable during a sweep. The
    // controller is passed along to ask for repaints, which spares a rebuild for each frame.
    return tk::make<tk::IgnorePointer>(tk::make<tk::RepaintBoundary>(
        tk::make<tk::CustomPaint>(std::make_shared<SweepPainter>(sweep_, ink.dark), nullptr, QSizeF(), sweep_.get())));
  }

  bool sweepVisible_{false};
  bool shownHidden_{false};
  int shownVersion_{0};
  bool swappedByDetails_{false};
  tk::AnimationControllerPtr sweep_;
  tk::Timer sweepStart_;
  tk::Timer sweepEnd_;
  tk::ListenerId presentedId_{0};
  tk::ListenerId sweepId_{0};
  ModelWatch watch_;
};

tk::ViewPtr dimmedArtwork(double saturation, double brightness, tk::ViewPtr child) {
  return tk::make<tk::ColorFiltered>(LockCardView::pausedMatrix(saturation, brightness), std::move(child));
}

}  // namespace

std::unique_ptr<tk::StateBase> LockCardView::createState() const { return std::make_unique<LockCardViewState>(); }

}  // namespace runner
