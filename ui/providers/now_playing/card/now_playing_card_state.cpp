/*
 * Keeps what the card shows between the player's reports and turns the user's actions into player
 * and output commands. New snapshots arrive through update(), which settles the pending switch,
 * skip and seek against them; the actions send their command, call touch() and, where the display
 * changes, changed(). Timers end whatever does not resolve by itself. Output answers come back
 * later and act only if the object is alive and their generation is still current.
 */
#include "ui/providers/now_playing/card/now_playing_card_state.h"

#include <algorithm>
#include <cmath>

#include "channels/now_playing_keys.h"
#include "ui/providers/now_playing/audio_route_provider.h"
#include "ui/providers/now_playing/now_playing_provider.h"

namespace ui {
namespace {

// Works in whole milliseconds, rounded: 200 s at 0.25 gives 50 s. A fraction outside 0..1 lands on
// the start or the end.
tk::Duration fractionOf(tk::Duration whole, double fraction) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(whole).count();
  const double scaled = std::round(static_cast<double>(ms) * std::clamp(fraction, 0.0, 1.0));
  return std::chrono::duration_cast<tk::Duration>(std::chrono::milliseconds(static_cast<std::int64_t>(scaled)));
}

}  // namespace

NowPlayingCardState::NowPlayingCardState(Inputs inputs, tk::Scheduler& scheduler)
    : inputs_(std::move(inputs)), scheduler_(scheduler) {
  // Needed here because update() runs only for later inputs; a card created during playback would
  // otherwise stand still until then.
  startTickerIfPlaying();
}

// The timers capture this, so they must be cancelled before the members go. Running dispose() a
// second time does no harm.
NowPlayingCardState::~NowPlayingCardState() { dispose(); }

void NowPlayingCardState::dispose() {
  disposed_ = true;
  ticker_.cancel();
  idleTimer_.cancel();
  connectTimer_.cancel();
  failedTimer_.cancel();
  closeTimer_.cancel();
  seekHoldTimer_.cancel();
}

void NowPlayingCardState::update(Inputs inputs) {
  if (disposed_) return;
  // Taken before the inputs are replaced, as step 4 compares the old track with the new one.
  const std::string previousKey = inputs_.snapshot.trackKey();
  inputs_ = std::move(inputs);
  // 1.
  startTickerIfPlaying();
  // 2. The route names the device being switched to: the switch is done.
  if (switchState_ == OutputSwitchState::connecting && switchTarget_ && inputs_.route &&
      inputs_.route->name == switchTarget_->name) {
    // The match is by name, since that is what the route is compared on, while the list is marked
    // by id. Going to idle keeps the next update from confirming twice, and the picker stays up
    // for another 260 ms so the new mark can be seen.
    connectTimer_.cancel();
    switchState_ = OutputSwitchState::idle;
    for (AudioOutputDevice& device : devices_) device.isCurrent = device.id == switchTarget_->id;
    closeTimer_ = tk::Timer::singleShot(kCloseAfterSwitch, [this] { closePicker(); }, scheduler_);
  }
  // 3. A collapsing card drops the picker at once.
  if (pickerOpen_ && inputs_.t < 0.6) resetPicker();
  // 4. A track that follows "next" or "previous" within 3 s slides in from
  //    that side; any other change rises in place.
  if (inputs_.snapshot.trackKey() != previousKey) {
    // A track arriving 2 s after "next" slides in; one arriving exactly 3 s after does not.
    const bool skipped = skipAt_ && scheduler_.now() - *skipAt_ < kSkipSlideWindow;
    swapDirection_ = skipped ? skipDirection_ : 0;
    // A skip explains one track change only. The held seek and the scrub preview belonged to the
    // old track and go with it.
    skipAt_.reset();
    pendingSeek_.reset();
    scrubFraction_.reset();
  }
  // 5. The player caught up with the seek.
  if (pendingSeek_) {
    const tk::Duration gap = inputs_.snapshot.currentElapsed(scheduler_.now()) - *pendingSeek_;
    // Counts in both directions: for a target of 60 s, a player at 61.2 s or 58.8 s has caught up.
    if (std::chrono::abs(gap) < kSeekCaughtUp) {
      seekHoldTimer_.cancel();
      pendingSeek_.reset();
    }
  }
  changed();
}

bool NowPlayingCardState::hasDuration() const {
  const auto duration = inputs_.snapshot.duration();
  // A duration of zero counts as none, which also keeps progress() from dividing by zero.
  return duration && *duration > tk::Duration::zero();
}

tk::Duration NowPlayingCardState::position() const {
  if (scrubFraction_ && hasDuration()) return fractionOf(*inputs_.snapshot.duration(), *scrubFraction_);
  if (pendingSeek_) return *pendingSeek_;
  return inputs_.snapshot.currentElapsed(scheduler_.now());
}

std::optional<double> NowPlayingCardState::progress() const {
  if (!hasDuration()) return std::nullopt;
  const double ratio = static_cast<double>(position().count()) / static_cast<double>(inputs_.snapshot.duration()->count());
  return std::clamp(ratio, 0.0, 1.0);
}

void NowPlayingCardState::send(int command) {
  if (command == now_playing::kCommandNext || command == now_playing::kCommandPrevious) {
    // Noted before the command goes out, so the direction is ready when the new track's snapshot
    // comes in.
    skipDirection_ = command == now_playing::kCommandNext ? 1 : -1;
    skipAt_ = scheduler_.now();
  }
  (void)NowPlayingProvider::send(command);
  touch();
}

void NowPlayingCardState::skip(tk::Duration by) {
  // Starts from the held target so that quick presses add up: from 100 s, two steps of 15 s reach
  // 130 s even if the player still reports about 100.
  const tk::Duration base = pendingSeek_ ? *pendingSeek_ : inputs_.snapshot.currentElapsed(scheduler_.now());
  tk::Duration target = std::max(base + by, tk::Duration::zero());
  // Without a known duration there is no upper limit.
  if (const auto duration = inputs_.snapshot.duration(); duration && target > *duration) target = *duration;
  seek(target);
}

void NowPlayingCardState::seek(tk::Duration target) {
  (void)NowPlayingProvider::seek(target);
  touch();
  pendingSeek_ = target;
  changed();
  // If no update finds the player near the target within 2 s, the hold ends and position() follows
  // the player again.
  seekHoldTimer_ = tk::Timer::singleShot(
      kSeekHold,
      [this] {
        if (!alive()) return;
        pendingSeek_.reset();
        changed();
      },
      scheduler_);
}

void NowPlayingCardState::scrubChanged(std::optional<double> fraction) {
  scrubFraction_ = fraction;
  changed();
}

void NowPlayingCardState::scrubCommitted(double fraction) {
  // The preview must go first, since position() prefers it to the seek target.
  scrubFraction_.reset();
  const auto duration = inputs_.snapshot.duration();
  if (!duration) {
    // Only needed on this path, as seek() notifies by itself.
    changed();
    return;
  }
  seek(fractionOf(*duration, fraction));
}

void NowPlayingCardState::cycleSpeed() {
  speedIndex_ = (speedIndex_ + 1) % static_cast<int>(kSpeeds.size());
  changed();
  (void)NowPlayingProvider::setSpeed(speed());
  touch();
}

void NowPlayingCardState::activateSourceApp() {
  (void)NowPlayingProvider::activateSourceApp(inputs_.snapshot.bundleIdentifier);
  touch();
}

void NowPlayingCardState::openPicker() {
  touch();
  AudioOutputControl::list().then([this, weak = life_.handle()](const tk::Result<std::vector<AudioOutputDevice>>& list) {
    // The handle is tested first: if the object is gone, alive() must not be called on it.
    if (weak.expired() || !alive()) return;
    // A failed listing still opens the picker, with no devices in it.
    devices_ = list.ok() ? list.value() : std::vector<AudioOutputDevice>{};
    pickerOpen_ = true;
    switchState_ = OutputSwitchState::idle;
    changed();
    armIdle();
  });
}

void NowPlayingCardState::select(const AudioOutputDevice& device) {
  touch();
  armIdle();
  if (device.isCurrent) {
    closePicker();
    return;
  }
  failedTimer_.cancel();
  switchTarget_ = device;
  switchState_ = OutputSwitchState::connecting;
  // Picking A and then B gives 1 and 2; when A's answer arrives it carries 1, no longer matches
  // and is dropped.
  const std::uint64_t generation = ++selectGeneration_;
  changed();
  AudioOutputControl::select(device.id).then([this, weak = life_.handle(), generation](const tk::Result<bool>& answer) {
    // Only the latest select's answer counts, and only while the picker was
    // not reset since.
    if (weak.expired() || !alive() || generation != selectGeneration_) return;
    if (answer.ok() && answer.value()) {
      // Agreement alone does not end the switch. update() does, once the route names the device;
      // after 3 s without that it counts as failed.
      connectTimer_ = tk::Timer::singleShot(kConnectTimeout, [this] { fail(); }, scheduler_);
    } else {
      fail();
    }
  });
}

void NowPlayingCardState::retry() {
  // Passes a reference to the stored target itself, so select() must not reset switchTarget_ while
  // it still reads the device.
  if (switchTarget_) select(*switchTarget_);
}

void NowPlayingCardState::closePicker() {
  if (!alive()) return;
  resetPicker();
  changed();
}

void NowPlayingCardState::startTickerIfPlaying() {
  if (!inputs_.snapshot.playing) {
    ticker_.cancel();
    return;
  }
  // A running ticker is left alone, because updates also come with each new t and restarting it
  // every time would keep putting off the tick.
  if (ticker_.isActive()) return;
  ticker_ = tk::Timer::periodic(kTick, [this] { notifyListeners(); }, scheduler_);
}

void NowPlayingCardState::fail() {
  // The switch may have been confirmed or reset in the meantime; only one still connecting can
  // fail.
  if (!alive() || switchState_ != OutputSwitchState::connecting) return;
  switchState_ = OutputSwitchState::failed;
  changed();
  failedTimer_ = tk::Timer::singleShot(
      kFailedShown,
      [this] {
        // Only the message ends here. The picker stays open and keeps its target.
        if (!alive() || switchState_ != OutputSwitchState::failed) return;
        switchState_ = OutputSwitchState::idle;
        changed();
      },
      scheduler_);
}

void NowPlayingCardState::armIdle() {
  idleTimer_ = tk::Timer::singleShot(kPickerIdle, [this] { closePicker(); }, scheduler_);
}

// Does not notify; the callers do.
void NowPlayingCardState::resetPicker() {
  idleTimer_.cancel();
  connectTimer_.cancel();
  failedTimer_.cancel();
  closeTimer_.cancel();
  pickerOpen_ = false;
  switchState_ = OutputSwitchState::idle;
  switchTarget_.reset();
  // Makes answers still on their way stale, so they cannot start a timer or show a failure on a
  // closed picker.
  ++selectGeneration_;
}

void NowPlayingCardState::changed() {
  // Advanced before notifying, because listeners compare the revision to tell this from a tick.
  ++revision_;
  notifyListeners();
}

void NowPlayingCardState::touch() {
  if (inputs_.onTouch) inputs_.onTouch();
}

}  // namespace ui
