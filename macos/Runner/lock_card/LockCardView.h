#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "macos/Runner/now_playing/AudioOutputDevices.h"
#include "macos/Runner/lock_card/CardSymbol.h"
#include "platform/audio/core_audio.h"
#include "toolkit/foundation/change_notifier.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/filter_views.h"
#include "toolkit/views/view.h"

namespace runner {

// A property whose every assignment is announced, also of a value equal to
// the one it holds: the card's channel assigns every field of each update and
// observers count on hearing each one. Listeners run after the value is
// stored. Loop-thread only. Not copyable.
template <typename T>
class Published final : public tk::ValueListenable<T> {
 public:
  explicit Published(T value = T{}) : value_(std::move(value)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& value() const override { return value_; }
  const T& operator()() const { return value_; }
  void set(T value) {
    value_ = std::move(value);
    notifier_.notifyListeners();
  }

  tk::ListenerId addListener(std::function<void()> listener) override {
    return notifier_.addListener(std::move(listener));
  }
  void removeListener(tk::ListenerId id) override { notifier_.removeListener(id); }

 private:
  T value_;
  tk::ChangeNotifier notifier_;
};

// The one state object of the lock-screen card: what it shows (the track,
// its position, the audio output, the volume), the state of its output
// picker and speed capsule, and the state of its entrance and exit that the
// card's controller sets. The channel writes the track, the controller the
// appearance, and the card's controls call the operations below, which reach
// the audio devices themselves. Timers and delayed steps run on the scheduler
// and do nothing once the model is gone. Loop-thread only. Not copyable.
class LockCardModel final {
 public:
  enum class Command { previous, toggle, next };
  enum class AppearKind { freshLock, alreadyLocked, wake };
  enum class Output { speakers, airpods, airpodsPro, airpodsMax, headphones, other };

  // Progress of a switch of the default output; the device it concerns
  // travels with connecting and failed.
  struct SwitchState {
    enum class Kind { connecting, failed, idle };
    Kind kind{Kind::idle};
    platform::AudioObjectId device{0};

    static SwitchState connecting(platform::AudioObjectId id) { return {Kind::connecting, id}; }
    static SwitchState failed(platform::AudioObjectId id) { return {Kind::failed, id}; }
    static SwitchState idle() { return {}; }
    // Equal when the same case with the same device (idle carries none).
    bool operator==(const SwitchState& other) const {
      return kind == other.kind && (kind == Kind::idle || device == other.device);
    }
  };

  struct OutputDevice {
    platform::AudioObjectId id{0};
    QString name;
    Output output{Output::speakers};
    bool isCurrent{false};
    bool operator==(const OutputDevice&) const = default;
  };

  // The playback rates in the order the capsule cycles through them.
  static constexpr std::array<double, 5> speeds{1.0, 1.25, 1.5, 2.0, 0.75};

  static constexpr tk::Duration kPickerAutoClose = std::chrono::seconds(8);
  static constexpr tk::Duration kSwitchDelay = std::chrono::milliseconds(180);
  static constexpr tk::Duration kFailureShown = std::chrono::milliseconds(2500);
  static constexpr tk::Duration kCloseAfterSwitch = std::chrono::milliseconds(260);
  static constexpr tk::Duration kDirectionWindow = std::chrono::seconds(3);

  LockCardModel(platform::CoreAudio& audio, tk::Scheduler& scheduler);
  ~LockCardModel();
  LockCardModel(const LockCardModel&) = delete;
  LockCardModel& operator=(const LockCardModel&) = delete;

  // --- What the card shows and how it stands, in their fixed order ---
  // 1. The UI layer's latest update asked for a player.
  Published<bool> hasPlayer{false};
  // 2.-4.
  Published<QString> title;
  Published<QString> artist;
  Published<QString> sourceName;
  // 5. None: no artwork.
  Published<std::shared_ptr<const QImage>> artwork;
  // 6.
  Published<bool> isPlaying{false};
  // 7. The position at the instant `stamp`, in seconds.
  Published<double> elapsed{0};
  // 8. Seconds; none when the player gives none. May be infinite.
  Published<std::optional<double>> duration;
  // 9. Wall time: the peer's timestamps are wall-clock instants.
  Published<tk::WallTime> stamp;
  // 10.-11.
  Published<Output> output{Output::speakers};
  Published<QString> outputName;
  // 12.-14.
  Published<bool> outputPickerOpen{false};
  Published<std::vector<OutputDevice>> outputDevices;
  Published<SwitchState> switchState;
  // 15.-16. Not published.
  tk::Timer pickerTimer;
  tk::Timer failTimer;
  // 17.-18.
  Published<bool> isSpokenWord{false};
  Published<int> speedIndex{0};
  // 19.-20. Not published; a callback that is not installed is skipped.
  std::function<void(double seconds)> onSeek;
  std::function<void(double rate)> onSpeed;
  // 21.-23.
  Published<bool> volumeSupported{false};
  Published<float> volume{0};
  Published<bool> volumeMuted{false};
  // 24.-29. Written by the card's controller.
  Published<bool> hideDetails{false};
  Published<bool> presented{false};
  Published<AppearKind> appearKind{AppearKind::freshLock};
  Published<bool> gentleExit{false};
  // The distant past until the first appearance; monotonic, as only its age matters.
  Published<tk::MonoTime> appearedAt{tk::MonoTime::min()};
  Published<int> sweepToken{0};
  // 30.-32.
  Published<int> trackID{0};
  Published<int> trackDirection{0};
  Published<int> artworkVersion{0};
  // 33.
  Published<bool> isAwake{true};
  // 34. Bundle, title and artist joined by "|". Not published.
  QString trackKey;
  // 35. The latest command sent and when (monotonic). Not published.
  std::optional<std::pair<Command, tk::MonoTime>> lastCommand;
  // 36. Not published.
  std::function<void(Command)> onCommand;

  // --- Operations, called by the card's controls ---
  // Opens the picker with a fresh device list, or closes it.
  void toggleOutputPicker();
  // Closes the picker and stops both timers.
  void closeOutputPicker();
  // (Re)starts the picker's 8 s auto-close.
  void armPickerTimer();
  // Switches the default output to `device` after a short wait in which a
  // later pick or a close wins.
  void pickOutput(const OutputDevice& device);
  // Reads the default output's volume and mute state; without one the flags
  // say so and the last values stay.
  void refreshVolume();
  // Stores `value` clamped to 0...1 (NaN counts as 0), unmutes, and applies it.
  void setVolume(float value);
  QString speedLabel() const;
  // Moves to the next rate and sends it.
  void cycleSpeed();
  // Moves the position by `delta` seconds within the track and sends a seek
  // to the new absolute position.
  void skip(double delta);
  // The live position at wall time `at`.
  double elapsedNow(tk::WallTime at) const;
  // Records the command and sends it.
  void send(Command command);
  // -1, 0 or +1: the direction the latest command gives a change of track
  // within 3 s of it; clears the command, so it colours one change at most.
  int consumeDirection();
  bool isCompact() const;

  // "previous", "toggle" or "next".
  static std::string_view rawValue(Command command);
  // A built-in device is the speakers; otherwise the name decides.
  static Output classify(const QString& name, bool builtIn);
  // Whole minutes (not wrapped into hours) and seconds, "%d:%02d"; a negative,
  // non-finite or out-of-range value gives "0:00".
  static QString formatted(double seconds);

  tk::Scheduler& scheduler() const { return scheduler_; }
  // The default output's volume and mute, for the card's controls that
  // write the device themselves.
  AudioOutputDevices& audioOutputs() { return devices_; }

 private:
  void refreshOutputs();
  void switchOutput(platform::AudioObjectId device, Output output, const QString& name);

  AudioOutputDevices devices_;
  tk::Scheduler& scheduler_;
  // Last: delayed steps check it before touching the model.
  tk::LifeGuard lifeGuard_;
};

// The card's root view: the artwork, the titles, the waveform, the scrubber
// and the control row laid over the glass at fixed places, the output picker
// over them while it is open, and the light sweep on top. It observes the
// model, refreshes the volume each time the card is presented, closes the
// picker when it leaves, and sweeps once for each raised sweep token.
class LockCardView final : public tk::StatefulView {
 public:
  explicit LockCardView(LockCardModel& model, SymbolSet symbols = CardSymbol::isAvailable)
      : model(&model), symbols(std::move(symbols)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  static constexpr double kWidth = 392;
  static constexpr double kFullHeight = 162;
  static constexpr double kCompactHeight = 132;
  static constexpr double kSweepDuration = 0.52;
  static constexpr double kSweepDelay = 0.12;
  static constexpr double kSweepShown = 0.7;
  // The live waveform's frame rate cap.
  static constexpr double kWaveFramesPerSecond = 30;

  // The card's height for the model's layout.
  static double heightFor(const LockCardModel& model) { return model.isCompact() ? kCompactHeight : kFullHeight; }
  // The control row's top: 88 compact, else 114.
  static double controlRowY(bool compact) { return compact ? 88 : 114; }
  // The subtitle's width: narrower beside the speed capsule.
  static double subtitleWidth(bool spokenWord, bool hideDetails) { return spokenWord && !hideDetails ? 212 : 258; }

  // The four live bar heights at wall time `at` with growth `growth` (0...1):
  // each bar swings once every 0.96 s between 3 and 3 plus its amplitude
  // times the growth, out of phase with the others.
  static std::array<double, 4> liveHeights(tk::WallTime at, double growth);
  // The artwork's paused look as one colour matrix: `saturation` (1 keeps
  // the colours) and then `brightness` added to each channel (0 keeps it).
  static tk::ColorMatrix pausedMatrix(double saturation, double brightness);
  // How far the live bars have grown `sinceAppeared` seconds after the
  // card's appearance of `kind`: nothing until the waveform's entrance
  // starts, then a cubic ease-out over 0.24 s.
  static double growth(double sinceAppeared, LockCardModel::AppearKind kind);

  LockCardModel* model;
  SymbolSet symbols;
};

}  // namespace runner
