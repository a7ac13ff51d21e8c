// Time of one 30 ms tick of the expanded stopwatch card with three lap rows:
// the timer fires, the card rebuilds with the new elapsed time, lays out and
// paints 360 x 136 at device pixel ratio 2. Reported per frame.
#include <benchmark/benchmark.h>

#include "bench/frame_paint.h"

#include <QImage>
#include <QPainter>

#include "toolkit/testing/view_tester.h"
#include "ui/providers/clock/clock_awareness_activity.h"

namespace {

void BM_StopwatchCardFrame(benchmark::State& state) {
  tk::ViewTester tester;
  ui::ClockAwarenessSnapshot snapshot;
  snapshot.stopwatch = ui::ClockRunningStopwatch{
      std::chrono::seconds(95), {std::chrono::seconds(31), std::chrono::seconds(29), std::chrono::seconds(30)},
      tester.scheduler().now()};
  const ui::Activity activity =
      ui::buildClockAwarenessActivity(snapshot, ui::ClockAwarenessView::stopwatch, 1, [] {}, [] {}, [] {});
  tester.pumpView(tk::make<tk::Builder>([&activity](tk::BuildContext& context) {
                    return activity.expandedBuilder(context, ui::LifecycleState::expanded);
                  }),
                  {360, 136});
  QImage image = frameImage({360, 136});
  for (auto _ : state) {
    // The tick and the frame it asks for: rebuild and layout.
    tester.pump(std::chrono::milliseconds(30));
    paintFrame(tester, image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StopwatchCardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
