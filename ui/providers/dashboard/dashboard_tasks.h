#pragma once

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/scheduling/scheduler.h"
#include "ui/providers/calls/call_provider.h"
#include "ui/providers/clock/clock_awareness_provider.h"
#include "ui/providers/files/download_provider.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"
#include "ui/providers/status/status_providers.h"

namespace ui {

// The kinds of running work the dashboard shows. The order is the index of
// the accent and glyph tables.
enum class DashboardTaskKind { nowPlaying, download, downloadDone, timer, stopwatch, call };

// One piece of running work on the dashboard. Immutable; the shell builds a
// new list of tasks on every change and keeps `seen` per id.
class DashboardTask {
 public:
  explicit DashboardTask(tk::WallTime seen) : seen(seen) {}
  virtual ~DashboardTask() = default;
  DashboardTask(const DashboardTask&) = delete;
  DashboardTask& operator=(const DashboardTask&) = delete;

  virtual std::string id() const = 0;
  virtual DashboardTaskKind kind() const = 0;
  // Lower comes first. Read against `now`, since a timer's rank follows its
  // remaining time.
  virtual int rank(tk::WallTime now) const = 0;
  // Everything but now playing runs towards an end.
  bool isTimeBound() const { return kind() != DashboardTaskKind::nowPlaying; }

  // When the shell first saw a task with this id.
  const tk::WallTime seen;
};

using DashboardTaskPtr = std::shared_ptr<const DashboardTask>;
using DashboardTasks = std::vector<DashboardTaskPtr>;

// What the desktop is playing.
class NowPlayingTask final : public DashboardTask {
 public:
  NowPlayingTask(tk::WallTime seen, NowPlayingSnapshot snapshot) : DashboardTask(seen), snapshot(std::move(snapshot)) {}
  std::string id() const override { return "now-playing"; }
  DashboardTaskKind kind() const override { return DashboardTaskKind::nowPlaying; }
  int rank(tk::WallTime) const override { return 3; }

  const NowPlayingSnapshot snapshot;
};

// A Clock timer: one the Clock app reports as running, or the shell's frozen
// copy of one the user paused from the dashboard.
class TimerTask final : public DashboardTask {
 public:
  TimerTask(tk::WallTime seen, ClockRunningTimer timer, bool paused = false)
      : DashboardTask(seen), timer(std::move(timer)), paused(paused) {}
  std::string id() const override { return "timer:" + timer.id; }
  DashboardTaskKind kind() const override { return DashboardTaskKind::timer; }
  // A timer in its last minute (60 s left counts) comes before everything.
  int rank(tk::WallTime now) const override { return timer.currentRemaining(now) <= kImminent ? 0 : 2; }

  static constexpr tk::Duration kImminent = std::chrono::seconds(60);

  const ClockRunningTimer timer;
  const bool paused;
};

// The Clock app's stopwatch.
class StopwatchTask final : public DashboardTask {
 public:
  StopwatchTask(tk::WallTime seen, ClockRunningStopwatch stopwatch)
      : DashboardTask(seen), stopwatch(std::move(stopwatch)) {}
  std::string id() const override { return "stopwatch"; }
  DashboardTaskKind kind() const override { return DashboardTaskKind::stopwatch; }
  int rank(tk::WallTime) const override { return 2; }

  const ClockRunningStopwatch stopwatch;
};

// A transfer in progress.
class DownloadTask final : public DashboardTask {
 public:
  DownloadTask(tk::WallTime seen, DownloadTransfer transfer) : DashboardTask(seen), transfer(std::move(transfer)) {}
  std::string id() const override { return "download:" + transfer.id; }
  DashboardTaskKind kind() const override { return DashboardTaskKind::download; }
  int rank(tk::WallTime) const override { return 1; }

  const DownloadTransfer transfer;
};

// A transfer that just finished, shown until the shell removes it.
class DownloadDoneTask final : public DashboardTask {
 public:
  struct Fields {
    std::string doneId;  // the shell's counter as decimal text
    std::string name;
    TransferOperation operation{TransferOperation::other};
    std::optional<std::string> path;
    std::optional<std::int64_t> sizeBytes;
    std::optional<std::string> fileKind;  // the file kind description
  };
  DownloadDoneTask(tk::WallTime seen, Fields fields) : DashboardTask(seen), done(std::move(fields)) {}
  std::string id() const override { return "download-done:" + done.doneId; }
  DashboardTaskKind kind() const override { return DashboardTaskKind::downloadDone; }
  int rank(tk::WallTime) const override { return 1; }

  const Fields done;
};

// A live or ended call.
class CallTask final : public DashboardTask {
 public:
  CallTask(tk::WallTime seen, CallEvent event) : DashboardTask(seen), event(std::move(event)) {}
  std::string id() const override { return "call:" + event.id; }
  DashboardTaskKind kind() const override { return DashboardTaskKind::call; }
  int rank(tk::WallTime) const override { return 1; }

  const CallEvent event;
};

class TimerTask;
class DownloadDoneTask;

// The shell's callbacks through which the dashboard's tiles act. Immutable.
struct DashboardActions {
  // Restarts the pill's auto-collapse timer.
  std::function<void()> startAutoCollapse;
  std::function<void(const TimerTask&)> pauseTimer;
  std::function<void(const TimerTask&)> resumeTimer;
  std::function<void(const TimerTask&)> cancelTimer;
  // Holds a finished download's removal countdown while hovered.
  std::function<void(const DownloadDoneTask&, bool hovering)> hoverDone;
  std::function<void(const DownloadDoneTask&)> dismissDone;
  // Opens the task's own view; `slot` is its tile's rectangle on the dashboard.
  std::function<void(const DashboardTask&, QRectF slot)> focusTask;
  std::function<void(const CallTask&, CallAction)> callTileAction;

  // The one shared instance whose callbacks do nothing.
  static const std::shared_ptr<const DashboardActions>& none();
};
using DashboardActionsPtr = std::shared_ptr<const DashboardActions>;

// The Wi-Fi as the dashboard shows it.
struct DashboardWiFi {
  std::string name;  // the network name as last reported
  bool connected{false};

  friend bool operator==(const DashboardWiFi&, const DashboardWiFi&) = default;
};

// Everything the dashboard shows, as one immutable value the shell replaces
// on every change.
struct DashboardData {
  // What copyWith() replaces; an absent member keeps the current field.
  struct Change {
    std::optional<BatterySnapshot> battery;
    std::optional<WeatherSnapshot> weather;
    std::optional<DashboardWiFi> wifi;
    std::optional<std::vector<BluetoothDeviceBattery>> bluetooth;
    std::optional<ClockAlarm> nextAlarm;
    // Makes nextAlarm absent, also when one is given in the same change.
    bool clearNextAlarm{false};
    std::optional<DashboardTasks> tasks;
    DashboardActionsPtr actions;
  };

  std::optional<BatterySnapshot> battery;  // absent on a machine without a battery
  std::optional<WeatherSnapshot> weather;
  std::optional<DashboardWiFi> wifi;
  std::vector<BluetoothDeviceBattery> bluetooth;  // lowest battery first
  std::optional<ClockAlarm> nextAlarm;
  DashboardTasks tasks;  // in the shell's order; views sort them
  DashboardActionsPtr actions;  // null: views use DashboardActions::none()

  // Battery, weather and Wi-Fi, once set, can only be replaced.
  DashboardData copyWith(const Change& change) const;
  // Nothing to show: the shell takes the dashboard away.
  bool isEmpty() const;
  // The actions, or the shared ones that do nothing.
  const DashboardActionsPtr& actionsOrNone() const;
};

// The enabled alarm that rings soonest after `now`, ignoring repeat
// schedules; the earlier in the list wins a tie. None without one.
std::optional<ClockAlarm> nextAlarmFrom(const std::vector<ClockAlarm>& alarms, tk::WallTime now);

// A new list ordered by rank, the later `seen` first among equal ranks; other
// ties keep the given order. Each task's rank is read once, against `now`,
// before any comparison, so no rank moves while the list is being sorted.
DashboardTasks sortTasks(const DashboardTasks& tasks, tk::WallTime now = tk::Scheduler::instance().now());

}  // namespace ui
