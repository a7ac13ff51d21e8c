#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner::testing_support {

// One host stream handler and its UI listener on one bus, as in the running
// program, on a manual scheduler. Events and error events are collected.
class StatusStreamTest : public testing::Test {
 protected:
  void serve(std::string_view channel, tk::StreamHandler& handler) {
    channel_ = std::string(channel);
    tk::EventChannel(bus.host(), channel_).setStreamHandler(&handler);
  }
  // Listens on the served channel, or on `channel` when given.
  void listen(std::string_view channel = {}) {
    if (!channel.empty()) channel_ = std::string(channel);
    subscription = tk::EventChannel(bus.ui(), channel_)
                       .receiveBroadcastStream()
                       .listen(tk::Observer<tk::Value>{[this](const tk::Value& v) { events.push_back(v); },
                                                       [this](const tk::Error& e) { errors.push_back(e); }, nullptr});
    scheduler.runPending();
  }
  void cancel() {
    subscription.cancel();
    scheduler.runPending();
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  tk::MessageBus bus{scheduler};
  tk::Subscription subscription;
  std::vector<tk::Value> events;
  std::vector<tk::Error> errors;

 private:
  std::string channel_;
};

}  // namespace runner::testing_support
