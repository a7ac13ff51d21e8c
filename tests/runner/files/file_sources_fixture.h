#pragma once

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runner/simulated_host.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"

namespace runner {

// A drop's data and what the panel learns of it.
struct Drop {
  QMimeData data;
  platform::DraggingInfo info() const { return {platform::pasteboardTypesOf(data), nullptr, &data}; }
};

// Holds a serial queue until released, so work queued behind it waits: a
// copy that takes as long as the test wants.
class QueueGate {
 public:
  explicit QueueGate(tk::WorkQueue& queue) {
    // The queue's worker wakes after the gate is gone: the state it waits on
    // is shared with it.
    queue.dispatch([state = state_] {
      std::unique_lock lock(state->mutex);
      state->opened.wait(lock, [&] { return state->open; });
    });
  }
  ~QueueGate() { release(); }
  QueueGate(const QueueGate&) = delete;
  QueueGate& operator=(const QueueGate&) = delete;
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->open = true;
    state_->opened.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable opened;
    bool open{false};
  };
  std::shared_ptr<State> state_{std::make_shared<State>()};
};

// The started host with the test playing the UI layer on the file sources'
// channels, and helpers for the files the sources read.
class FileSourcesTest : public ::testing::Test, protected SimulatedHost {
 protected:
  void SetUp() override {
    start();
    std::filesystem::create_directories(userFolders.desktop);
    std::filesystem::create_directories(userFolders.downloads);
  }

  void listen(const std::string& channel) {
    subscription_ = tk::EventChannel(uiMessenger(), channel).receiveBroadcastStream().listen([this](const tk::Value& v) {
      events.push_back(v);
    });
    scheduler.runPending();
  }
  void cancelListening() {
    subscription_.cancel();
    scheduler.runPending();
  }

  tk::Result<tk::Value> call(const std::string& channel, const std::string& method, const tk::Value& arguments = {}) {
    auto future = tk::MethodChannel(uiMessenger(), channel).invokeMethod(method, arguments);
    scheduler.runPending();
    if (!future.peek()) scheduler.runUntil([&] { return future.peek() != nullptr; });
    if (const auto* result = future.peek()) return *result;
    return tk::Error::other("no_reply");
  }

  // Runs the loop (and the workers' hops back to it) until `condition` holds.
  bool waitFor(const std::function<bool()>& condition) { return scheduler.runUntil(condition); }
  bool waitForEvent(const std::function<bool(const tk::Value&)>& matches) {
    return waitFor([&] { return !events.empty() && matches(events.back()); });
  }

  static std::string text(const tk::Value& event, std::string_view key) {
    const tk::Value* value = event.find(key);
    return value && value->toString() ? *value->toString() : std::string("<none>");
  }
  static bool has(const tk::Value& event, std::string_view key) { return event.find(key) != nullptr; }

  std::filesystem::path root() const { return userRoot.path().toStdString(); }
  static void write(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<tk::Value> events;

 private:
  tk::Subscription subscription_;
};

}  // namespace runner
