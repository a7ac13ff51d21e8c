/*
 * Holds the state of a playback card and turns its input into commands, seeks, volume changes and
 * output switches. Methods write the values that views read, and the placeholder view at the end
 * rebuilds when one of the values it listens to changes. The position is not ticked: it is worked
 * out on demand from elapsed and stamp, which therefore belong together. Delayed steps of the
 * output picker run through the scheduler, wrapped by lifeGuard_.
 */
#include "macos/Runner/LockCardView.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/views/color_scheme.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"

namespace runner {

LockCardModel::LockCardModel(platform::CoreAudio& audio, tk::Scheduler& scheduler)
    : stamp(scheduler.now()), devices_(audio), scheduler_(scheduler) {}

LockCardModel::~LockCardModel() = default;

// --- Output picker ---

void LockCardModel::toggleOutputPicker() {
  if (outputPickerOpen()) {
    closeOutputPicker();
    return;
  }
  // The list is read before the picker opens, so it never opens on devices from an earlier time.
  refreshOutputs();
  switchState.set(SwitchState::idle());
  outputPickerOpen.set(true);
  armPickerTimer();
}

void LockCardModel::closeOutputPicker() {
  pickerTimer.cancel();
  failTimer.cancel();
  outputPickerOpen.set(false);
  // Going idle also calls off a switch still waiting in pickOutput(), whose delayed step acts only
  // while the state is connecting to its device.
  switchState.set(SwitchState::idle());
}

void LockCardModel::armPickerTimer() {
  // Called on opening and again at each pick, which restarts the countdown to closing.
  pickerTimer = tk::Timer::singleShot(kPickerAutoClose, lifeGuard_.guard([this] { closeOutputPicker(); }), scheduler_);
}

void LockCardModel::refreshOutputs() {
  std::vector<OutputDevice> devices;
  for (const auto& device : devices_.list()) {
    const QString name = QString::fromStdString(device.name);
    devices.push_back({device.id, name, classify(name, device.isBuiltIn), device.isCurrent});
  }
  outputDevices.set(std::move(devices));
}

void LockCardModel::pickOutput(const OutputDevice& device) {
  // 1.
  armPickerTimer();
  // 2.
  if (device.isCurrent) {
    // The device in use needs no switch, so picking it only closes the picker.
    closeOutputPicker();
    return;
  }
  // 3.
  failTimer.cancel();
  // With the old failure timer cancelled, a second failure is not cut short by the first one's
  // timer. The state carries the device id: pick A, then B, and A's delayed step finds
  // connecting(B) and returns.
  switchState.set(SwitchState::connecting(device.id));
  // 4. A later pick or a close in the meantime wins.
  scheduler_.scheduleOnce(kSwitchDelay, lifeGuard_.guard([this, device] {
    if (!(switchState() == SwitchState::connecting(device.id))) return;
    switchOutput(device.id, device.output, device.name);
  }));
}

void LockCardModel::switchOutput(platform::AudioObjectId device, Output kind, const QString& name) {
  // 5. The picker stays open on the failure for a while.
  if (!devices_.select(device)) {
    // The output and its name stay as they were, since the device did not change.
    switchState.set(SwitchState::failed(device));
    failTimer = tk::Timer::singleShot(kFailureShown, lifeGuard_.guard([this] {
      if (switchState().kind == SwitchState::Kind::failed) switchState.set(SwitchState::idle());
    }), scheduler_);
    return;
  }
  // 6.
  output.set(kind);
  outputName.set(name);
  // Read again after the switch, because the current mark has moved and the volume now belongs to
  // another device.
  refreshOutputs();
  refreshVolume();
  switchState.set(SwitchState::idle());
  scheduler_.scheduleOnce(kCloseAfterSwitch, lifeGuard_.guard([this] { closeOutputPicker(); }));
}

// --- Volume ---

void LockCardModel::refreshVolume() {
  const auto current = devices_.volume();
  if (!current) {
    // The last volume and mute values are kept; only the flag says that they do not apply.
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
  // Shown at once, without reading the device back: 1.7 becomes 1 and -0.5 becomes 0. Any volume
  // set here also clears the shown mute.
  volume.set(clamped);
  volumeMuted.set(false);
  devices_.setVolume(volume());
}

// --- Speed ---

QString LockCardModel::speedLabel() const {
  // Whole rates keep one decimal and others use the fewest digits that identify them: 2 gives
  // "2.0x", 1.25 gives "1.25x". speedIndex must be a valid index into speeds.
  const double rate = speeds[static_cast<std::size_t>(speedIndex())];
  if (rate == std::floor(rate)) return QString::asprintf("%.1fx", rate);
  return QString::number(rate, 'g', QLocale::FloatingPointShortest) + QStringLiteral("x");
}

void LockCardModel::cycleSpeed() {
  // The remainder wraps from the last speed to the first.
  speedIndex.set((speedIndex() + 1) % static_cast<int>(speeds.size()));
  if (onSpeed) onSpeed(speeds[static_cast<std::size_t>(speedIndex())]);
}

// --- Position ---

double LockCardModel::elapsedNow(tk::WallTime at) const {
  if (!isPlaying()) return elapsed();
  const double since = std::chrono::duration<double>(at - stamp()).count();
  // With elapsed 100, a stamp 5 seconds old and a duration of 103, this gives 105 and the cap
  // below 103. A wall clock that was set back counts as no time passed. A missing or zero duration
  // sets no cap.
  double position = elapsed() + std::max(0.0, since);
  if (duration() && *duration() > 0) position = std::min(position, *duration());
  return position;
}

void LockCardModel::skip(double delta) {
  double position = std::max(0.0, elapsedNow(scheduler_.now()) + delta);
  // Only a finite length caps the position, and no cap takes it below 0.
  if (duration() && std::isfinite(*duration())) position = std::max(0.0, std::min(position, *duration()));
  // The seek crosses to the peer as a number it can act on.
  if (!std::isfinite(position)) return;
  // Both change together: elapsedNow() adds the time since stamp, so an old stamp would count the
  // time already in position twice.
  elapsed.set(position);
  stamp.set(scheduler_.now());
  if (onSeek) onSeek(position);
}

// --- Commands ---

void LockCardModel::send(Command command) {
  // The monotonic clock is used so that a change of wall time cannot stretch or shrink the
  // direction window.
  lastCommand = std::make_pair(command, scheduler_.monotonicNow());
  if (onCommand) onCommand(command);
}

int LockCardModel::consumeDirection() {
  if (!lastCommand) return 0;
  // The pair is copied out before the reset. The command is used up even if it proves too old, so
  // one press gives a direction at most once.
  const auto [command, when] = *lastCommand;
  lastCommand.reset();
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

// The negated test also treats a duration that is not a number as missing.
bool LockCardModel::isCompact() const { return hideDetails() || !duration() || !(*duration() > 0); }

// --- Static helpers ---

std::string_view LockCardModel::rawValue(Command command) {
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

LockCardModel::Output LockCardModel::classify(const QString& name, bool builtIn) {
  if (builtIn) return Output::speakers;
  // The longer names are tested before plain "airpods", which they contain: "Ann's AirPods Pro"
  // would otherwise end as airpods.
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
  if (!std::isfinite(seconds) || seconds >= kLimit) return QStringLiteral("0:00");
  // Fractions are cut and negatives become 0. Minutes are not split into hours: 75.9 gives "1:15"
  // and 3725 gives "62:05".
  const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
  return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

// --- The placeholder root view ---

namespace {

class LockCardPlaceholder final : public tk::StatefulView {
 public:
  // Only the pointer is kept, so the model must outlive the view.
  explicit LockCardPlaceholder(LockCardModel& model) : model(&model) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  LockCardModel* model;
};

class LockCardPlaceholderState final : public tk::State<LockCardPlaceholder> {
 public:
  void initState() override {
    LockCardModel& model = *view().model;
    for (tk::Listenable* source : sources(model)) {
      // The ids are stored in the order of sources(), which dispose() relies on to pair each id
      // with its value.
      ids_.push_back(source->addListener([this] { setState(); }));
    }
  }

  void dispose() override {
    const auto all = sources(*view().model);
    for (std::size_t i = 0; i < all.size() && i < ids_.size(); ++i) all[i]->removeListener(ids_[i]);
    ids_.clear();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const LockCardModel& model = *view().model;
    const QColor ink = tk::ColorSchemeSettings::isDark() ? QColor(Qt::white) : QColor(Qt::black);
    const QString heading = model.hideDetails() ? QStringLiteral("Now Playing") : model.title();
    // A missing artist is replaced by the name of the source.
    const QString second = model.artist().isEmpty() ? model.sourceName() : model.artist();
    tk::TextStyle headingStyle{.size = 17, .weight = 600, .color = ink};
    tk::TextStyle secondStyle{.size = 13, .color = ink};
    secondStyle.color.setAlphaF(0.7f);
    return tk::make<tk::Semantics>(
        tk::make<tk::Padding>(
            tk::EdgeInsets::all(20),
            tk::make<tk::Column>(std::vector<tk::ViewPtr>{
                tk::make<tk::Text>(heading, headingStyle, 1, true),
                tk::make<tk::SizedBox>(std::nullopt, 4.0),
                tk::make<tk::Text>(second, secondStyle, 1, true),
            }, tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start)),
        tk::Semantics::Props{.label = heading + QStringLiteral(", ") + second, .excludeSemantics = true});
  }

 private:
  // A further model value that build() reads must be added here, or its changes will not rebuild
  // the view.
  static std::vector<tk::Listenable*> sources(LockCardModel& model) {
    return {&model.title, &model.artist, &model.sourceName, &model.hideDetails};
  }

  std::vector<tk::ListenerId> ids_;
};

std::unique_ptr<tk::StateBase> LockCardPlaceholder::createState() const {
  return std::make_unique<LockCardPlaceholderState>();
}

}  // namespace

tk::ViewPtr lockCardPlaceholder(LockCardModel& model) { return std::make_shared<LockCardPlaceholder>(model); }

}  // namespace runner
