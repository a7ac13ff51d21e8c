#pragma once

// The host's end of the now-playing, audio and lock-card channels for UI
// tests: streams the test pushes events into, control channels that record
// what the UI asked and answer as told, and a fake lock-screen card peer that
// answers "update" with null at once and records the decoded map a turn later.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "channels/audio_route_keys.h"
#include "channels/lock_card_keys.h"
#include "channels/now_playing_keys.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/scheduling/scheduler.h"

namespace ui::testing {

// One host stream whose listen and cancel are logged as "listen <name>" and
// "cancel <name>".
class FakeHostStream final : public tk::StreamHandler {
 public:
  FakeHostStream(tk::BinaryMessenger& host, std::string_view channel, std::string name, std::vector<std::string>& log)
      : channel_(host, std::string(channel)), name_(std::move(name)), log_(log) {
    channel_.setStreamHandler(this);
  }
  ~FakeHostStream() override { channel_.setStreamHandler(nullptr); }

  std::optional<tk::Error> onListen(const tk::Value&, tk::EventSink events) override {
    log_.push_back("listen " + name_);
    ++listens;
    sink_ = events;
    if (whenListened) whenListened();
    return std::nullopt;
  }
  std::optional<tk::Error> onCancel(const tk::Value&) override {
    log_.push_back("cancel " + name_);
    sink_ = {};
    return std::nullopt;
  }

  void send(const tk::Value& event) const { sink_.success(event); }
  void error(const std::string& code) const { sink_.error(code, code); }
  bool isListened() const { return sink_.isActive(); }
  int listens{0};
  // Runs on the host as each listen arrives, after the sink is set.
  std::function<void()> whenListened;

 private:
  tk::EventChannel channel_;
  std::string name_;
  std::vector<std::string>& log_;
  tk::EventSink sink_;
};

// One call the host received.
struct HostCall {
  std::string method;
  tk::Value arguments;
  friend bool operator==(const HostCall&, const HostCall&) = default;
};

inline void PrintTo(const HostCall& call, std::ostream* os) { *os << call.method << " " << call.arguments.debugString(); }

class MediaTestHost final {
 public:
  // How a control method answers: a value, an error, or nothing (no handler).
  using Answer = std::function<void(const tk::MethodCall&, const tk::MethodResult&)>;

  MediaTestHost(tk::BinaryMessenger& host, std::vector<std::string>& log)
      : nowPlaying(host, now_playing::kUpdatesChannel, "now-playing", log),
        audioOutput(host, now_playing::kAudioOutputChannel, "audio-output", log),
        audioRoute(host, audio_route::kUpdatesChannel, "audio-route", log),
        nowPlayingControl_(host, std::string(now_playing::kControlChannel)),
        audioControl_(host, std::string(audio_route::kControlChannel)),
        lockCard_(host, std::string(lock_card::kChannel)) {
    nowPlayingControl_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      noteCall(now_playing::kControlChannel, call);
      controlCalls.push_back({call.method, call.arguments});
      result.success();
    });
    audioControl_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      noteCall(audio_route::kControlChannel, call);
      audioCalls.push_back({call.method, call.arguments});
      if (auto it = audioAnswers.find(call.method); it != audioAnswers.end()) {
        it->second(call, result);
      } else {
        result.notImplemented();
      }
    });
    lockCard_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      noteCall(lock_card::kChannel, call);
      if (call.method != lock_card::kUpdateMethod) {
        result.notImplemented();
        return;
      }
      // Answered before the card applies it, as the host does.
      result.success();
      tk::Scheduler::instance().post([this, arguments = call.arguments] { lockCardUpdates.push_back(arguments); });
    });
  }
  ~MediaTestHost() {
    nowPlayingControl_.setMethodCallHandler(nullptr);
    audioControl_.setMethodCallHandler(nullptr);
    lockCard_.setMethodCallHandler(nullptr);
  }

  // Host calls to the UI layer.
  void sendLockCardCommand(const tk::Value& argument) const {
    lockCard_.invokeMethodWithoutReply(std::string(lock_card::kCommandMethod), argument);
  }
  tk::Future<tk::Value> callLockCard(const std::string& method, const tk::Value& argument) const {
    return lockCard_.invokeMethod(method, argument);
  }
  tk::Future<tk::Value> sendMediaKey(const tk::Value& key) const {
    return nowPlayingControl_.invokeMethod(std::string(now_playing::kMediaKeyMethod), key);
  }
  void removeAudioControl() { audioControl_.setMethodCallHandler(nullptr); }

  static Answer replyWith(tk::Value value) {
    return [value](const tk::MethodCall&, const tk::MethodResult& result) { result.success(value); };
  }
  static Answer replyError() {
    return [](const tk::MethodCall&, const tk::MethodResult& result) { result.error("failed", "Failed"); };
  }

  FakeHostStream nowPlaying;
  FakeHostStream audioOutput;
  FakeHostStream audioRoute;
  std::vector<HostCall> controlCalls;
  std::vector<HostCall> audioCalls;
  std::map<std::string, Answer> audioAnswers;
  std::vector<tk::Value> lockCardUpdates;
  // When set, every call the host receives is also noted here, as
  // "call <channel> <method>", in the order the calls arrive.
  std::vector<std::string>* callLog{nullptr};

 private:
  void noteCall(std::string_view channel, const tk::MethodCall& call) const {
    if (callLog) callLog->push_back("call " + std::string(channel) + " " + call.method);
  }

  tk::MethodChannel nowPlayingControl_;
  tk::MethodChannel audioControl_;
  tk::MethodChannel lockCard_;
};

}  // namespace ui::testing
