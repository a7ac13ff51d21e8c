#include "toolkit/scheduling/qt_scheduler.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <climits>
#include <unordered_map>

namespace tk {

namespace {

// Qt counts in whole milliseconds: round up so a timer never fires early, and
// cap at what a QTimer holds (about 24 days).
int toTimerMs(Duration d, int minimumMs) {
  const auto us = d.count();
  if (us <= 0) return minimumMs;
  const auto ms = (us + 999) / 1000;
  return static_cast<int>(std::min<decltype(us)>(std::max<decltype(us)>(ms, minimumMs), INT_MAX));
}

}  // namespace

struct QtScheduler::Impl {
  // Timers and posted tasks run in this object's thread.
  QObject context;
  std::unordered_map<TimerId, QTimer*> timers;
  TimerId nextId{1};

  TimerId start(int intervalMs, bool singleShot, std::function<void()> task) {
    const TimerId id = nextId++;
    auto* timer = new QTimer(&context);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(singleShot);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, &context, [this, id, singleShot, task = std::move(task)] {
      if (!timers.contains(id)) return;
      if (singleShot) remove(id);
      task();
    });
    timers.emplace(id, timer);
    timer->start();
    return id;
  }

  void remove(TimerId id) {
    auto it = timers.find(id);
    if (it == timers.end()) return;
    it->second->stop();
    // Deferred: the timer may be the one whose timeout is running right now.
    it->second->deleteLater();
    timers.erase(it);
  }
};

QtScheduler::QtScheduler() : impl_(std::make_unique<Impl>()) {
  if (auto* app = QCoreApplication::instance(); app && impl_->context.thread() != app->thread())
    impl_->context.moveToThread(app->thread());
}

QtScheduler::~QtScheduler() { endLife(); }

WallTime QtScheduler::now() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

MonoTime QtScheduler::monotonicNow() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::steady_clock::now());
}

TimerId QtScheduler::scheduleOnce(Duration delay, std::function<void()> task) {
  return impl_->start(toTimerMs(delay, 0), true, std::move(task));
}

TimerId QtScheduler::schedulePeriodic(Duration interval, std::function<void()> task) {
  return impl_->start(toTimerMs(interval, 1), false, std::move(task));
}

void QtScheduler::cancel(TimerId id) { impl_->remove(id); }

void QtScheduler::post(std::function<void()> task) {
  QMetaObject::invokeMethod(&impl_->context, std::move(task), Qt::QueuedConnection);
}

}  // namespace tk
