#pragma once

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/scheduling/scheduler.h"
#include "ui/providers/call_provider.h"
#include "ui/providers/download_provider.h"
#include "ui/providers/now_playing_snapshot.h"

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

// A new list ordered by rank, the later `seen` first among equal ranks; other
// ties keep the given order. Each task's rank is read once, against `now`,
// before any comparison, so no rank moves while the list is being sorted.
DashboardTasks sortTasks(const DashboardTasks& tasks, tk::WallTime now = tk::Scheduler::instance().now());

}  // namespace ui
