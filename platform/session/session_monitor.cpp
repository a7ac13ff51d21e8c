/*
 * Sets the new state at once and posts the matching notification to the scheduler.
 */
#include "platform/session/session_monitor.h"

namespace platform {

void SimulatedSessionMonitor::lock() {
  locked_ = true;
  deliverLater(locks_);
}

void SimulatedSessionMonitor::unlock() {
  locked_ = false;
  deliverLater(unlocks_);
}

void SimulatedSessionMonitor::sleepScreens() {
  asleep_ = true;
  deliverLater(sleeps_);
}

void SimulatedSessionMonitor::wakeScreens() {
  asleep_ = false;
  deliverLater(wakes_);
}

void SimulatedSessionMonitor::deliverLater(const ListenerList<>& observers) {
  // The list is read at delivery, so an observer added in between is called too.
  scheduler_.post(lifeGuard_.guard([&observers] { observers.notify(); }));
}

}  // namespace platform
