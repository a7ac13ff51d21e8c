#pragma once

#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/clock/clock_awareness_activity.h"

namespace ui {

// The standalone windows of the running tasks ("now-playing", "timer:" + id,
// "stopwatch", "download:" + id): until when each task also shows as an
// activity of its own. A window opens when its task is first seen, is
// extended while the pointer is on the pill or the card is touched, and the
// shell is asked to refresh the standalone activities just after the earliest
// window passes. Also keeps the focused task, the timer-interaction flag, the
// last finished-download card and which clock card is registered. Borrows the
// stack, which must outlive it. Loop-thread only; not copyable.
class ShellStandalone final {
 public:
  static constexpr tk::Duration kNowPlayingWindow = tk::seconds(10);
  static constexpr tk::Duration kTaskWindow = tk::seconds(5);
  // The refresh runs this long after a window's end, so the end has passed.
  static constexpr tk::Duration kTimerSlack = tk::milliseconds(30);
  // A window that ended within this time reopens while the pointer rests on the pill.
  static constexpr tk::Duration kPointerGrace = tk::seconds(1);

  using PointerInside = std::function<bool()>;
  using Refresh = std::function<void()>;

  // `pointerInside` tells whether the pointer is on the pill; `refresh` is
  // the shell's refresh of the standalone activities.
  ShellStandalone(ActivityStack& stack, PointerInside pointerInside, Refresh refresh,
                  tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~ShellStandalone();
  ShellStandalone(const ShellStandalone&) = delete;
  ShellStandalone& operator=(const ShellStandalone&) = delete;

  // 10 s for now playing, 5 s for every other task.
  static tk::Duration windowFor(const std::string& id);

  // Opens the task's window from now.
  void open(const std::string& id);
  // Forgets the windows of the tasks not in `ids`, and the focus when its
  // task is not among them.
  void retainTasks(const std::set<std::string>& ids);
  // The task is focused or its window ends after now.
  bool isOpen(const std::string& id) const;
  std::optional<tk::WallTime> windowEnd(const std::string& id) const;

  // Gives every window that ended less than `grace` ago, or has not ended,
  // its full length from now; brings the last finished-download card back
  // to a full countdown when it is on top; then schedules the refresh.
  void extend(tk::Duration grace = tk::Duration::zero());
  // Schedules the refresh just after the earliest window end still to come.
  void scheduleTimer();

  // Where the hold cue of a standalone activity drains to while no task is
  // focused: the end of now playing's window, the latest end of the
  // downloads' windows, or of the timers' and the stopwatch's for the clock card.
  std::optional<tk::WallTime> deadlineFor(const std::string& activityId) const;

  const std::optional<std::string>& focusedTaskId() const { return focusedTaskId_; }
  void setFocusedTaskId(std::optional<std::string> id) { focusedTaskId_ = std::move(id); }
  // Set while the user works a timer from the clock card.
  bool timerInteraction() const { return timerInteraction_; }
  void setTimerInteraction(bool on) { timerInteraction_ = on; }
  void setLastDoneCard(std::optional<Activity> card) { lastDoneCard_ = std::move(card); }
  const std::optional<Activity>& lastDoneCard() const { return lastDoneCard_; }

  // The id of the one clock card: "clock-awareness-" and its generation.
  std::string clockActivityId() const;
  std::int64_t clockGeneration() const { return clockGeneration_; }
  const std::optional<ClockAwarenessView>& clockView() const { return clockView_; }
  // The clock card is to show `view` (none: no clock card). A new view gets
  // the next generation, so the pill treats it as a new activity; returns the
  // id it replaces then, none while the view stays.
  std::optional<std::string> setClockView(std::optional<ClockAwarenessView> view);

  // The card's interaction ends with a collapse: clears the focused task and
  // the timer-interaction flag. Returns whether a task was focused.
  bool endInteraction();

  // Cancels the timer; later calls schedule nothing.
  void dispose();

 private:
  std::optional<tk::WallTime> latestEnd(const std::function<bool(const std::string&)>& matches) const;

  ActivityStack& stack_;
  PointerInside pointerInside_;
  Refresh refresh_;
  tk::Scheduler& scheduler_;

  std::map<std::string, tk::WallTime> standaloneUntil_;
  std::optional<std::string> focusedTaskId_;
  tk::Timer standaloneTimer_;
  bool timerInteraction_{false};
  std::optional<Activity> lastDoneCard_;
  std::int64_t clockGeneration_{0};
  std::optional<ClockAwarenessView> clockView_;
  bool disposed_{false};
};

}  // namespace ui
