// Time the shell takes over one Clock snapshot, which the host sends every
// second for the life of the process: the ringing refresh, the alarm
// comparison, the dashboard update, the task list and the standalone refresh.
// The snapshot holds two timers and the stopwatch, with now playing and a
// download also live, so every standalone window is open. The time includes
// decoding the message, as the shell receives it.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "tests/ui/media_test_support.h"
#include "tests/ui/shell/shell_host_events.h"
#include "channels/clock_keys.h"
#include "channels/downloads_keys.h"
#include "channels/now_playing_keys.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/shell/orbel_window_channel.h"
#include "ui/shell/shell_core.h"
#include "ui/ui_messenger.h"

namespace {

// The host's end of one stream: keeps the sink of the latest listen.
class HostStream final : public tk::StreamHandler {
 public:
  HostStream(tk::BinaryMessenger& host, std::string_view name) : channel_(host, std::string(name)) {
    channel_.setStreamHandler(this);
  }
  ~HostStream() override { channel_.setStreamHandler(nullptr); }
  std::optional<tk::Error> onListen(const tk::Value&, tk::EventSink events) override {
    sink_ = events;
    return std::nullopt;
  }
  std::optional<tk::Error> onCancel(const tk::Value&) override {
    sink_ = {};
    return std::nullopt;
  }
  void send(const tk::Value& event) const { sink_.success(event); }

 private:
  tk::EventChannel channel_;
  tk::EventSink sink_;
};

void BM_ShellClockSnapshot(benchmark::State& state) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  tk::MessageBus bus(scheduler);
  ui::OrbelWindowChannel::resetForTesting();
  ui::setUiMessenger(&bus.ui());
  tk::MethodChannel window(bus.host(), ui::OrbelWindowChannel::kChannelName);
  window.setMethodCallHandler([](const tk::MethodCall& call, const tk::MethodResult& result) {
    if (call.method != "notchGeometry") return result.success();
    result.success(tk::mapOf({{"screenWidth", 1512.0},
                              {"screenHeight", 982.0},
                              {"safeAreaTop", 32.0},
                              {"menuBarHeight", 37.0},
                              {"backingScaleFactor", 2.0}}));
  });
  HostStream nowPlaying(bus.host(), ui::now_playing::kUpdatesChannel);
  HostStream clock(bus.host(), ui::clock::kUpdatesChannel);
  HostStream downloads(bus.host(), ui::downloads::kUpdatesChannel);
  {
    ui::ShellLifecycleDelegate delegate;
    ui::ShellCore shell(delegate, scheduler);
    shell.start();
    scheduler.runPending();
    nowPlaying.send(ui::testing::playerEvent("com.example.Tunes", true, 12, scheduler.now(), "Northbound"));
    downloads.send(ui::testing::downloadsActive({"t1"}));
    const tk::Value snapshot = ui::testing::clockEvent({{"tea", 95}, {"pasta", 540}}, true);
    clock.send(snapshot);
    scheduler.runPending();

    for (auto _ : state) {
      clock.send(snapshot);
      scheduler.runPending();
    }
    // The activities live meanwhile, to show the standalone cards are there.
    state.counters["activities"] = static_cast<double>(shell.stack().entries().size());
    shell.dispose();
    scheduler.runPending();
  }
  window.setMethodCallHandler(nullptr);
  ui::setUiMessenger(nullptr);
  ui::OrbelWindowChannel::resetForTesting();
}
BENCHMARK(BM_ShellClockSnapshot);

}  // namespace

BENCHMARK_MAIN();
