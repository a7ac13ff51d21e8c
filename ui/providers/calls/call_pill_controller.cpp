#include "ui/providers/calls/call_pill_controller.h"

#include <algorithm>

#include "ui/providers/calls/call_activity.h"

namespace ui {

CallPillController::CallPillController(ActivityStack& stack, CallActivityBuilder build, Perform perform, Clock clock)
    : stack_(stack),
      build_(build ? std::move(build) : CallActivityBuilder(buildCallActivity)),
      perform_(perform ? std::move(perform) : Perform(CallControl::perform)),
      clock_(clock ? std::move(clock) : Clock([] { return tk::Scheduler::instance().now(); })) {}

void CallPillController::handle(const CallEvent& event) {
  handleEvent(event);
  if (onChanged_) onChanged_();
}

void CallPillController::handleEvent(CallEvent event) {
  // 1. An ended event leaves through exitCall only.
  if (event.state == CallState::ended) {
    exitCall(event, liveEvent(event.id));
    return;
  }
  // 2. The start time: the host's, else the one already kept, else now.
  tk::WallTime start;
  if (event.connectedAt) {
    start = *event.connectedAt;
  } else if (auto kept = startedAt_.find(event.id); kept != startedAt_.end()) {
    start = kept->second;
  } else {
    start = clock_();
  }
  startedAt_[event.id] = start;
  if (!event.connectedAt) event = event.copyWith(start);
  // 3.
  storeLive(event);
  // 4. The first live event of an id raises the pill.
  if (seen_.insert(event.id).second) {
    show(event, kFirstShowLifetime);
    return;
  }
  // 5. Later events refresh the displayed call without giving it more time.
  if (displayedCallId() == event.id) show(event, remaining().value_or(kFirstShowLifetime));
  // 6. Otherwise only the dashboard hears of it, through the change callback.
}

void CallPillController::exitCall(const CallEvent& ended, const std::optional<CallEvent>& live) {
  // 1. Whether it is on display, before anything changes.
  const bool wasDisplayed = displayedCallId() == ended.id;
  // 2.
  const CallEvent& base = live ? *live : ended;
  // 3.
  std::optional<tk::WallTime> start;
  if (auto kept = startedAt_.find(ended.id); kept != startedAt_.end()) {
    start = kept->second;
  } else {
    start = base.connectedAt;
  }
  // 4.
  std::optional<tk::Duration> length;
  if (start) length = clock_() - *start;
  // 5.
  std::erase_if(live_, [&](const CallEvent& e) { return e.id == ended.id; });
  seen_.erase(ended.id);
  startedAt_.erase(ended.id);
  // 6. Without a start there is no length to show.
  if (!start) return;
  // 7.
  CallEvent record;
  record.id = ended.id;
  record.state = CallState::ended;
  record.appName = base.appName;
  record.appId = base.appId;
  record.title = base.title;
  record.video = base.video;
  record.icon = base.icon;
  record.connectedAt = start;
  show(record, wasDisplayed ? kEndedOnDisplayLifetime : kEndedOffDisplayLifetime, length);
}

std::optional<tk::Duration> CallPillController::remaining() const {
  auto left = stack_.remainingOf(kCallActivityId);
  if (!left) return std::nullopt;
  return std::max(*left, kMinimumRefreshLifetime);
}

void CallPillController::show(const CallEvent& event, tk::Duration lifetime, std::optional<tk::Duration> length) {
  displayedId_ = event.id;
  displayedState_ = event.state;
  // The activity may outlive the controller inside the stack's copies.
  CallPressHandler handler = [weak = alive_.handle(), this](const CallEvent& e, CallAction a) {
    if (weak.expired()) return tk::Future<void>::ready();
    return press(e, a);
  };
  stack_.registerActivity(build_(event, length, std::move(handler), lifetime));
}

tk::Future<void> CallPillController::press(const CallEvent& event, CallAction action) {
  tk::Promise<void> done;
  perform_(event.id, action).then([this, weak = alive_.handle(), done, id = event.id, action](const tk::Result<bool>& r) {
    if (!r.ok()) {
      done.fail(r.error());
      return;
    }
    // The displayed call is read now: a pill replaced meanwhile is left alone.
    if (!weak.expired() && r.value() && action == CallAction::open && displayedCallId() == id) {
      stack_.remove(kCallActivityId);
    }
    done.succeed();
  });
  return done.future();
}

std::vector<CallEvent> CallPillController::liveCalls() const { return live_; }

std::optional<std::string> CallPillController::displayedCallId() const {
  return stack_.contains(kCallActivityId) ? displayedId_ : std::nullopt;
}

std::optional<CallEvent> CallPillController::liveEvent(const std::string& id) const {
  auto it = std::find_if(live_.begin(), live_.end(), [&](const CallEvent& e) { return e.id == id; });
  if (it == live_.end()) return std::nullopt;
  return *it;
}

void CallPillController::storeLive(const CallEvent& event) {
  auto it = std::find_if(live_.begin(), live_.end(), [&](const CallEvent& e) { return e.id == event.id; });
  if (it == live_.end()) {
    live_.push_back(event);
  } else {
    *it = event;
  }
}

}  // namespace ui
