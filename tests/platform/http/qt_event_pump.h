#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/test_qt_app.h"
#include "toolkit/testing/manual_scheduler.h"

namespace testing_support {

// Runs Qt's events (sockets, network replies) and the manual scheduler's
// pending work until `condition` holds or `realTimeout` passes; whether it
// holds. For tests that talk HTTP to a server on 127.0.0.1 in the same thread.
inline bool pumpUntil(tk::ManualScheduler& scheduler, const std::function<bool()>& condition,
                      std::chrono::milliseconds realTimeout = std::chrono::milliseconds(10000)) {
  qtApp();
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  for (;;) {
    QCoreApplication::processEvents();
    scheduler.runPending();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs events for a short real time, for checking that nothing more arrives.
inline void pumpFor(tk::ManualScheduler& scheduler, std::chrono::milliseconds realTime) {
  pumpUntil(scheduler, [] { return false; }, realTime);
}

}  // namespace testing_support
