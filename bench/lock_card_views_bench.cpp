// Frames of the lock-screen card's views at device pixel ratio 2: a frame of
// the playing card as its live waveform asks for one (at most 30 a second,
// the scrubber's clock ticking 10 times a second among them), a frame of the
// light sweep crossing it, a full repaint of the paused card, and the wave's
// heights alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>

#include "bench/paint_root.h"
#include "macos/Runner/lock_card/LockCardView.h"
#include "platform/audio/simulated_core_audio.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/color_scheme.h"

namespace {

constexpr QSizeF kCard{392, 162};
constexpr double kRatio = 2.0;

struct ShownCard {
  explicit ShownCard(bool playing) {
    tk::ColorSchemeSettings::setColorScheme(tk::ColorScheme::dark);
    audio.addDevice({.id = 50, .name = "MacBook Pro Speakers", .volumes = {{0, 0.4f}}});
    audio.setDefaultOutputDevice(50);
    model.title.set("Episode 112: The Long Way Round, or How the Harbour Lights Were Lit Again");
    model.artist.set("Low Water Radio");
    model.duration.set(3120.0);
    model.elapsed.set(1475.0);
    model.stamp.set(scheduler.now());
    model.isPlaying.set(playing);
    model.isSpokenWord.set(true);
    model.outputName.set("MacBook Pro Speakers");
    model.presented.set(true);
    tester.pumpView(tk::make<runner::LockCardView>(model), kCard);
    tester.pump(std::chrono::seconds(2));
  }
  ~ShownCard() { tk::ColorSchemeSettings::reset(); }

  void paint(QImage& image) { bench::paintRoot(tester.root(), image); }

  tk::ManualScheduler scheduler;
  platform::SimulatedCoreAudio audio;
  runner::LockCardModel model{audio, scheduler};
  // Last: the views go before the model they listen to.
  tk::ViewTester tester{scheduler};
};

QImage deviceImage() {
  QImage image((kCard * kRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kRatio);
  return image;
}

void BM_LockCardLiveFrame(benchmark::State& state) {
  ShownCard card(true);
  QImage image = deviceImage();
  for (auto _ : state) {
    card.tester.pump(std::chrono::microseconds(33334));
    card.paint(image);
  }
}
BENCHMARK(BM_LockCardLiveFrame)->Unit(benchmark::kMicrosecond);

void BM_LockCardSweepFrame(benchmark::State& state) {
  ShownCard card(true);
  QImage image = deviceImage();
  int token = 0;
  int frame = 0;
  for (auto _ : state) {
    // A new sweep every 20 frames, each frame 16 ms into it.
    if (frame++ % 20 == 0) card.model.sweepToken.set(++token);
    card.tester.pump(std::chrono::milliseconds(16));
    card.paint(image);
  }
}
BENCHMARK(BM_LockCardSweepFrame)->Unit(benchmark::kMicrosecond);

void BM_PaintPausedLockCard(benchmark::State& state) {
  ShownCard card(false);
  QImage image = deviceImage();
  for (auto _ : state) card.paint(image);
}
BENCHMARK(BM_PaintPausedLockCard)->Unit(benchmark::kMicrosecond);

void BM_LiveHeights(benchmark::State& state) {
  tk::WallTime t = tk::WallTime(std::chrono::seconds(1'800'000'000));
  for (auto _ : state) {
    t += std::chrono::microseconds(33334);
    benchmark::DoNotOptimize(runner::LockCardView::liveHeights(t, 1.0));
  }
}
BENCHMARK(BM_LiveHeights)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
