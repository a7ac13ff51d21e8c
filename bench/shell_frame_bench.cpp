// Whole frames of the panel as the engine shows it: the shell's view root on
// one message bus, a host answering the window channel and serving the
// streams, each tick's frame built, laid out and painted at device pixel
// ratio 2 where the window repaints it (its damaged rectangle).
//  - the now-playing card open and playing: a second passes, only the
//    elapsed time changes;
//  - the clock slot's pill with the stopwatch: a 30 ms tick, only the
//    stopwatch digits change.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/paint_root.h"
#include "channels/clock_keys.h"
#include "tests/ui/media_test_host.h"
#include "tests/ui/media_test_support.h"
#include "tests/ui/shell/shell_host_events.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "ui/engine/activity_stack.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/orbel_window_channel.h"
#include "ui/shell/shell_core.h"
#include "ui/shell/shell_lifecycle.h"
#include "ui/ui_messenger.h"

namespace {

using namespace std::chrono_literals;

constexpr QSizeF kPill{253, 41};
constexpr QSizeF kCard{360, 136};

// The shell mounted as the engine mounts it, with the host's end of the
// channels it listens to.
class ShellFrames final {
 public:
  ShellFrames() {
    setUp();
    media_.audioAnswers["getVolume"] =
        ui::testing::MediaTestHost::replyWith(tk::mapOf({{"supported", true}, {"volume", 0.6}, {"muted", false}}));
    media_.audioAnswers["list"] = ui::testing::MediaTestHost::replyWith(tk::ValueList{});
    tester_.pumpView(tk::make<ui::OrbelShell>(), kPill);
    tester_.pump(1ms);
    shell_ = ui::findShellCore(*tester_.root().rootElement());
  }
  ~ShellFrames() {
    tester_.pumpView(tk::SizedBox::shrink(), kPill);
    window_.setMethodCallHandler(nullptr);
    ui::setUiMessenger(nullptr);
    ui::OrbelWindowChannel::resetForTesting();
    tk::MotionSettings::reset();
  }

  tk::ViewTester& tester() { return tester_; }
  ui::ShellCore& shell() { return *shell_; }
  ui::testing::MediaTestHost& media() { return media_; }
  ui::testing::FakeHostStream& clock() { return clock_; }

  // Advances the clock by `step` and paints what the window would repaint.
  void frame(tk::Duration step, QImage& image) {
    tester_.pump(step);
    bench::paintDamage(tester_.root(), image);
  }

 private:
  void setUp() {
    tk::MotionSettings::setReduceMotion(false);
    ui::OrbelWindowChannel::resetForTesting();
    ui::setUiMessenger(&bus_.ui());
    window_.setMethodCallHandler([](const tk::MethodCall& call, const tk::MethodResult& result) {
      if (call.method != "notchGeometry") return result.success();
      result.success(tk::mapOf({{"screenWidth", 1512.0},
                                {"screenHeight", 982.0},
                                {"safeAreaTop", 32.0},
                                {"menuBarHeight", 37.0},
                                {"backingScaleFactor", 2.0}}));
    });
  }

  tk::ViewTester tester_;
  tk::MessageBus bus_{tester_.scheduler()};
  tk::MethodChannel window_{bus_.host(), std::string(ui::OrbelWindowChannel::kChannelName)};
  std::vector<std::string> log_;
  ui::testing::MediaTestHost media_{bus_.host(), log_};
  ui::testing::FakeHostStream clock_{bus_.host(), ui::clock::kUpdatesChannel, "clock", log_};
  ui::ShellCore* shell_{nullptr};
};

QImage frameImage(QSizeF logical) {
  QImage image(static_cast<int>(logical.width() * 2), static_cast<int>(logical.height() * 2),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  image.fill(Qt::transparent);
  return image;
}

// Still: with reduced motion the card's bars stand, and each second brings
// one frame in which only the elapsed time (and the progress it draws)
// changes. Moving: the bars run, one frame per iteration, and the elapsed
// time changes on one frame in 60.
void BM_ShellFrameNowPlayingTick(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  ShellFrames frames;
  tk::MotionSettings::setReduceMotion(!moving);
  tk::ViewTester& tester = frames.tester();
  const auto play = [&frames, &tester] {
    frames.media().nowPlaying.send(
        ui::testing::playerEvent("com.example.Tunes", true, 12, tester.scheduler().now(), "Northbound"));
  };
  play();
  tester.pump(100ms);
  frames.shell().lifecycle().handleTap();
  tester.setSize(kCard);
  tester.pump(1000ms);
  // The pointer rests on the card, away from its controls, which keeps it open.
  tester.hover(QPointF(kCard.width() - 6, kCard.height() - 4));
  tester.pump(1000ms);
  QImage image = frameImage(kCard);
  const tk::Duration step = moving ? tk::FrameScheduler::kFrameInterval : tk::Duration(1s);
  frames.frame(step, image);
  // Each still frame plays a second on: the player tells its position anew
  // every 50 minutes, outside the timing, so the elapsed time keeps its
  // minutes-and-seconds form however many frames a run takes (past an hour
  // it would be a longer text that no longer fits).
  constexpr int kFramesPerReport = 3000;
  int played = 0;
  std::uint64_t reportFrames = 0;
  const std::uint64_t framesBefore = tk::FrameScheduler::instance().frameCount();
  for (auto _ : state) {
    frames.frame(step, image);
    if (moving || ++played < kFramesPerReport) continue;
    state.PauseTiming();
    const std::uint64_t before = tk::FrameScheduler::instance().frameCount();
    play();
    frames.frame(step, image);
    reportFrames += tk::FrameScheduler::instance().frameCount() - before;
    played = 0;
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(
      static_cast<double>(tk::FrameScheduler::instance().frameCount() - framesBefore - reportFrames),
      benchmark::Counter::kAvgIterations);
  state.counters["open"] = tester.hasSemanticsLabel("Pause") ? 1 : 0;
  state.SetLabel(moving ? "moving" : "still");
}
BENCHMARK(BM_ShellFrameNowPlayingTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ClockPillStopwatchTick(benchmark::State& state) {
  ShellFrames frames;
  tk::ViewTester& tester = frames.tester();
  frames.clock().send(ui::testing::clockEvent({}, true));
  tester.pump(1000ms);
  // The pointer rests on the pill, which keeps the stopwatch in the slot.
  tester.hover(QPointF(kPill.width() - 6, kPill.height() / 2));
  tester.pump(1000ms);
  QImage image = frameImage(kPill);
  frames.frame(30ms, image);
  const std::uint64_t framesBefore = tk::FrameScheduler::instance().frameCount();
  for (auto _ : state) frames.frame(30ms, image);
  state.counters["frames"] = benchmark::Counter(
      static_cast<double>(tk::FrameScheduler::instance().frameCount() - framesBefore), benchmark::Counter::kAvgIterations);
  const std::optional<ui::Activity> top = frames.shell().stack().top();
  state.counters["stopwatch"] = top && top->id.starts_with("clock-awareness") ? 1 : 0;
}
BENCHMARK(BM_ClockPillStopwatchTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
