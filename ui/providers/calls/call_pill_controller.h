#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/calls/call_provider.h"

namespace ui {

// What the expanded pill's Open capsule (and the dashboard's call tile) calls.
using CallPressHandler = std::function<tk::Future<void>(const CallEvent& event, CallAction action)>;

// Makes the "call" activity for one event. `length` is the final length of an
// ended call (none for a live one); `onPress` is the controller's press;
// `lifetime` is how long the pill stays on top.
using CallActivityBuilder = std::function<Activity(const CallEvent& event, std::optional<tk::Duration> length,
                                                   CallPressHandler onPress, tk::Duration lifetime)>;

// Keeps the live calls and decides when the one "call" activity is shown,
// refreshed, turned into its ended form and taken down. Borrows the shell's
// stack, which must outlive it. Loop-thread only; not copyable.
class CallPillController final {
 public:
  using Perform = std::function<tk::Future<bool>(const std::string& id, CallAction action)>;
  using Clock = std::function<tk::WallTime()>;

  static constexpr tk::Duration kFirstShowLifetime = tk::seconds(5);
  static constexpr tk::Duration kMinimumRefreshLifetime = tk::milliseconds(400);
  static constexpr tk::Duration kEndedOnDisplayLifetime = tk::milliseconds(900);
  static constexpr tk::Duration kEndedOffDisplayLifetime = tk::milliseconds(2500);

  // `build` makes the activity (buildCallActivity when empty); `perform`
  // sends actions (CallControl::perform when empty); `clock` tells
  // the time calls are measured with (the scheduler's wall clock when empty).
  explicit CallPillController(ActivityStack& stack, CallActivityBuilder build = nullptr,
                              Perform perform = nullptr, Clock clock = nullptr);
  CallPillController(const CallPillController&) = delete;
  CallPillController& operator=(const CallPillController&) = delete;

  // The call stream's listener: applies the event, then runs the change callback.
  void handle(const CallEvent& event);

  // The live calls in order of first arrival, each with its start as `connectedAt`.
  std::vector<CallEvent> liveCalls() const;
  // The call the "call" activity was last registered for, while the stack
  // still holds a "call" entry; none otherwise.
  std::optional<std::string> displayedCallId() const;
  // The state of the displayed call when it was registered.
  std::optional<CallState> displayedState() const { return displayedState_; }

  // Sends `action` for `event`'s call. When the host answers true to "open"
  // and that call is still the one on display, takes the pill down. A failed
  // send fails the returned future and leaves the stack alone.
  tk::Future<void> press(const CallEvent& event, CallAction action);

  // Runs after every handled event (the shell refreshes the dashboard).
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

 private:
  void handleEvent(CallEvent event);
  void exitCall(const CallEvent& ended, const std::optional<CallEvent>& liveEvent);
  std::optional<tk::Duration> remaining() const;
  void show(const CallEvent& event, tk::Duration lifetime, std::optional<tk::Duration> length = std::nullopt);
  std::optional<CallEvent> liveEvent(const std::string& id) const;
  void storeLive(const CallEvent& event);

  ActivityStack& stack_;
  CallActivityBuilder build_;
  Perform perform_;
  Clock clock_;
  std::vector<CallEvent> live_;  // insertion order; one entry per id
  std::set<std::string> seen_;
  std::map<std::string, tk::WallTime> startedAt_;
  std::optional<std::string> displayedId_;
  std::optional<CallState> displayedState_;
  std::function<void()> onChanged_;
  tk::LifeGuard alive_;
};

}  // namespace ui
