#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/support/subscription.h"

class QApplication;

namespace platform {

// The running program as the desktop sees it. Loop-thread only.
class Application {
 public:
  virtual ~Application() = default;

  // Asks the program to end: the will-terminate observers run, then the loop ends.
  virtual void terminate() = 0;
  virtual Subscription observeWillTerminate(std::function<void()> observer) = 0;
  // Whether closing the last window ends the program.
  virtual void setTerminatesAfterLastWindowClosed(bool terminates) = 0;
  // Declares work the system must not throttle while the program sits in the
  // background; the returned token identifies it.
  virtual std::uint64_t beginActivity(std::uint64_t options, const QString& reason) = 0;
  virtual std::int64_t processId() const = 0;
};

// The real program around QApplication. A termination request from outside
// (SIGTERM, SIGINT, SIGHUP) is a normal termination: it goes through
// terminate(), so the will-terminate observers run before the program ends.
// One per process.
class QtApplication final : public Application {
 public:
  explicit QtApplication(QApplication& app);
  ~QtApplication() override;
  QtApplication(const QtApplication&) = delete;
  QtApplication& operator=(const QtApplication&) = delete;

  void terminate() override;
  Subscription observeWillTerminate(std::function<void()> observer) override;
  void setTerminatesAfterLastWindowClosed(bool terminates) override;
  // Linux does not throttle background programs' timers, so there is nothing
  // to hold; the token still marks the request.
  std::uint64_t beginActivity(std::uint64_t options, const QString& reason) override;
  std::int64_t processId() const override;

 private:
  struct Signals;
  QApplication& app_;
  ListenerList<> willTerminate_;
  std::unique_ptr<Signals> signals_;
  std::uint64_t nextActivity_{1};
};

// A program that records what it is asked; terminate() runs the observers once.
class SimulatedApplication final : public Application {
 public:
  void terminate() override;
  Subscription observeWillTerminate(std::function<void()> observer) override;
  void setTerminatesAfterLastWindowClosed(bool terminates) override { terminatesAfterLastWindowClosed_ = terminates; }
  std::uint64_t beginActivity(std::uint64_t options, const QString& reason) override;
  std::int64_t processId() const override { return processId_; }

  void setProcessId(std::int64_t pid) { processId_ = pid; }
  bool isTerminated() const { return terminated_; }
  bool terminatesAfterLastWindowClosed() const { return terminatesAfterLastWindowClosed_; }
  int activityCount() const { return activityCount_; }
  std::uint64_t lastActivityOptions() const { return lastOptions_; }
  const QString& lastActivityReason() const { return lastReason_; }

 private:
  ListenerList<> willTerminate_;
  bool terminated_{false};
  bool terminatesAfterLastWindowClosed_{true};
  std::int64_t processId_{4242};
  int activityCount_{0};
  std::uint64_t lastOptions_{0};
  QString lastReason_;
};

}  // namespace platform
