#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/providers/now_playing/audio_route_values.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"

namespace ui {

// Progress of an output switch in the card's picker.
enum class OutputSwitchState { idle, connecting, failed };

// The now-playing card's state without its views: the clock tick, the
// transport, skip, seek, speed and open-app actions, the seek target held on
// screen until the player catches up, the direction a skipped-to track slides
// in from, and the output picker with its switch, confirmation and time-outs.
// It notifies its listeners wherever the card is to be drawn again; views
// only read it. Every action also calls `onTouch`. Loop-thread only; not copyable.
// The clock's tick moves only the position: `revision()` counts every other
// notification, so the parts of the card that show no position can tell a
// tick from a change and stay as they are.
class NowPlayingCardState final : public tk::ChangeNotifier {
 public:
  static constexpr tk::Duration kTick = tk::seconds(1);
  static constexpr tk::Duration kPickerIdle = tk::seconds(8);
  static constexpr tk::Duration kConnectTimeout = tk::seconds(3);
  static constexpr tk::Duration kFailedShown = tk::milliseconds(2500);
  static constexpr tk::Duration kCloseAfterSwitch = tk::milliseconds(260);
  static constexpr tk::Duration kSeekHold = tk::seconds(2);
  static constexpr tk::Duration kSkipSlideWindow = tk::seconds(3);
  static constexpr tk::Duration kSeekCaughtUp = tk::milliseconds(1500);
  static constexpr std::array<double, 5> kSpeeds{1.0, 1.25, 1.5, 2.0, 0.75};

  struct Inputs {
    NowPlayingSnapshot snapshot;
    std::optional<AudioRouteSnapshot> route;
    double t{0};  // 0 collapsed, 1 expanded
    std::function<void()> onTouch;
  };

  explicit NowPlayingCardState(Inputs inputs, tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~NowPlayingCardState() override;
  NowPlayingCardState(const NowPlayingCardState&) = delete;
  NowPlayingCardState& operator=(const NowPlayingCardState&) = delete;

  // A new snapshot, route or t: the tick, the switch confirmation, the picker
  // dropped below t 0.6, the track change and the caught-up seek, in order.
  void update(Inputs inputs);
  // Cancels every timer; later answers and timers change nothing.
  void dispose();
  bool isDisposed() const { return disposed_; }

  const Inputs& inputs() const { return inputs_; }
  bool isTicking() const { return ticker_.isActive(); }
  // Advanced by every notification but the tick's.
  std::uint64_t revision() const { return revision_; }
  bool pickerOpen() const { return pickerOpen_; }
  const std::vector<AudioOutputDevice>& devices() const { return devices_; }
  OutputSwitchState switchState() const { return switchState_; }
  const std::optional<AudioOutputDevice>& switchTarget() const { return switchTarget_; }
  std::optional<double> scrubFraction() const { return scrubFraction_; }
  std::optional<tk::Duration> pendingSeek() const { return pendingSeek_; }
  int speedIndex() const { return speedIndex_; }
  double speed() const { return kSpeeds[static_cast<std::size_t>(speedIndex_)]; }
  // -1 from the left, +1 from the right, 0 rising in place.
  int swapDirection() const { return swapDirection_; }

  // What the card shows.
  bool hasDuration() const;
  // The scrub preview, else the held seek target, else the player's position.
  tk::Duration position() const;
  // Position over duration in 0..1, only with a duration.
  std::optional<double> progress() const;

  // Actions.
  void send(int command);
  void skip(tk::Duration by);
  void seek(tk::Duration target);
  void scrubChanged(std::optional<double> fraction);
  void scrubCommitted(double fraction);
  void cycleSpeed();
  void activateSourceApp();
  void openPicker();
  void select(const AudioOutputDevice& device);
  void retry();
  void closePicker();

 private:
  void startTickerIfPlaying();
  void fail();
  void armIdle();
  void resetPicker();
  void touch();
  // Notifies a change other than the tick.
  void changed();
  bool alive() const { return !disposed_; }

  Inputs inputs_;
  tk::Scheduler& scheduler_;
  tk::Timer ticker_;
  bool pickerOpen_{false};
  std::vector<AudioOutputDevice> devices_;
  OutputSwitchState switchState_{OutputSwitchState::idle};
  std::optional<AudioOutputDevice> switchTarget_;
  // Advanced by every select and every reset of the picker: an answer acts
  // only for the select that is still the latest.
  std::uint64_t selectGeneration_{0};
  tk::Timer idleTimer_;
  tk::Timer connectTimer_;
  tk::Timer failedTimer_;
  tk::Timer closeTimer_;
  std::optional<double> scrubFraction_;
  std::optional<tk::Duration> pendingSeek_;
  tk::Timer seekHoldTimer_;
  int speedIndex_{0};
  int swapDirection_{0};
  int skipDirection_{0};
  std::optional<tk::WallTime> skipAt_;
  std::uint64_t revision_{0};
  bool disposed_{false};
  tk::LifeGuard life_;
};

}  // namespace ui
