/*
 * Drives a simulated session through locking, unlocking and screen sleep, and checks when
 * observers hear of it. The state changes at once while the notifications wait on the manual
 * scheduler, so a test has to run it before judging what was heard.
 */
#include "platform/session/session_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

TEST(SessionMonitorTest, TellsObserversOfEachEventOnALaterTurn) {
  tk::ManualScheduler scheduler;
  SimulatedSessionMonitor session(scheduler, true);
  EXPECT_TRUE(session.isScreenLocked());
  std::vector<std::string> heard;
  const Subscription lock = session.observeLock([&] { heard.push_back("lock"); });
  const Subscription unlock = session.observeUnlock([&] { heard.push_back("unlock"); });
  const Subscription sleep = session.observeScreensDidSleep([&] { heard.push_back("sleep"); });
  const Subscription wake = session.observeScreensDidWake([&] { heard.push_back("wake"); });

  session.unlock();
  session.sleepScreens();
  EXPECT_FALSE(session.isScreenLocked());
  EXPECT_TRUE(session.areScreensAsleep());
  EXPECT_TRUE(heard.empty());
  scheduler.runPending();
  session.wakeScreens();
  session.lock();
  scheduler.runPending();
  EXPECT_EQ(heard, (std::vector<std::string>{"unlock", "sleep", "wake", "lock"}));
}

TEST(SessionMonitorTest, NothingIsDeliveredOnceTheObserverOrTheMonitorIsGone) {
  tk::ManualScheduler scheduler;
  int heard = 0;
  auto session = std::make_unique<SimulatedSessionMonitor>(scheduler);
  {
    const Subscription gone = session->observeLock([&] { ++heard; });
    // The event is queued while the subscription lives, but the scope ends before delivery, so
    // ending a subscription must also stop notifications already waiting.
    session->lock();
  }
  scheduler.runPending();
  const Subscription kept = session->observeLock([&] { ++heard; });
  session->lock();
  // Here the subscription stays and the monitor goes, with its event still queued.
  session.reset();
  scheduler.runPending();
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace platform
