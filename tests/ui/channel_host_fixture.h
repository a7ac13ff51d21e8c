#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/ui_messenger.h"

namespace ui {

// A copy of a channel map with one key set or taken out, for tables of
// malformed messages.
inline tk::ValueMap with(tk::ValueMap m, const std::string& key, tk::Value v) {
  m[tk::Value(key)] = std::move(v);
  return m;
}

inline tk::ValueMap without(tk::ValueMap m, const std::string& key) {
  m.erase(tk::Value(key));
  return m;
}

// A host end for the UI layer's channels: a manual clock, one bus, and the
// bus's UI side installed as the UI messenger for the test's life.
class ChannelHostTest : public ::testing::Test {
 protected:
  ChannelHostTest() : scoped_(scheduler_), bus_(scheduler_) { setUiMessenger(&bus_.ui()); }
  ~ChannelHostTest() override { setUiMessenger(nullptr); }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  tk::MessageBus bus_;
};

// A host stream handler that keeps the sink of the current listening and
// counts listens and cancels.
class RecordingStreamHandler final : public tk::StreamHandler {
 public:
  std::optional<tk::Error> onListen(const tk::Value&, tk::EventSink events) override {
    sink = events;
    ++listens;
    return std::nullopt;
  }
  std::optional<tk::Error> onCancel(const tk::Value&) override {
    sink = {};
    ++cancels;
    return std::nullopt;
  }
  tk::EventSink sink;
  int listens{0};
  int cancels{0};
};

}  // namespace ui
