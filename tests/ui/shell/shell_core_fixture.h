#pragma once

// The shell's state without its views, started against the test host on one
// manual clock: the geometry answered, the streams subscribed, the first
// frame sent.

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/shell_test_host.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/shell/shell_core.h"

namespace ui::testing {

class ShellCoreTest : public ::testing::Test {
 protected:
  ShellCoreTest() : scoped_(scheduler_), host_(scheduler_) {
    shell_ = std::make_unique<ShellCore>(delegate_, scheduler_);
    shell_->start();
    scheduler_.runPending();
  }

  // Sends `event` on one of the host's streams and lets the shell handle it.
  void send(const FakeHostStream& stream, const tk::Value& event) {
    stream.send(event);
    scheduler_.runPending();
  }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  ShellTestHost host_;
  ShellLifecycleDelegate delegate_;
  std::unique_ptr<ShellCore> shell_;
};

}  // namespace ui::testing
