// One frame of the expanded dashboard at device pixel ratio 2: with tasks (the
// header strip, a primary timer tile, a secondary transfer tile beside the
// queue switcher), idle (the four information cards), and the rebuild, layout
// and paint of one 30 ms stopwatch tick.
#include <benchmark/benchmark.h>

#include "bench/frame_paint.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "ui/providers/dashboard/dashboard_activity.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/providers/dashboard/tiles/dashboard_tile_clock.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/ui_messenger.h"

namespace {

using namespace std::chrono_literals;

// The tiles ask the host for file icons; a messenger with nobody at the
// other end answers that there is none.
struct Messenger {
  explicit Messenger(tk::ViewTester& tester) : bus(tester.scheduler()) { ui::setUiMessenger(&bus.ui()); }
  ~Messenger() { ui::setUiMessenger(nullptr); }
  tk::MessageBus bus;
};

ui::DashboardData statusData() {
  return ui::DashboardData{
      .battery = ui::BatterySnapshot{.percentage = 0.64, .isCharging = true, .isOnACPower = true},
      .weather = ui::WeatherSnapshot{.temperatureCelsius = 21.5, .apparentTemperatureCelsius = 20, .humidityPercent = 54,
                                     .weatherCode = 2, .uvIndex = 3, .windSpeedKmh = 11, .windDirectionDegrees = 200,
                                     .placeName = "Tokyo"},
      .wifi = ui::DashboardWiFi{"Home", true},
      .bluetooth = {{"AirPods Pro", 42}, {"Magic Mouse", 80}, {"Keyboard", 90}},
      .nextAlarm = ui::ClockAlarm{.id = "a", .title = "Gym", .hour = 7, .minute = 30, .enabled = true},
  };
}

void BM_PaintDashboardTasks(benchmark::State& state) {
  tk::ViewTester tester;
  Messenger messenger(tester);
  const auto now = tester.scheduler().now();
  auto data = statusData();
  data.tasks = {
      std::make_shared<ui::TimerTask>(now, ui::ClockRunningTimer{.id = "t", .remaining = 250s, .title = "Tea",
                                                                 .duration = 5min, .receivedAt = now}),
      std::make_shared<ui::DownloadTask>(now, ui::DownloadTransfer{.id = "d", .name = "report.pdf",
                                                                   .operation = ui::TransferOperation::downloading,
                                                                   .fraction = 0.42, .completedUnits = 4'200'000,
                                                                   .totalUnits = 10'000'000, .isPausable = true,
                                                                   .isCancellable = true}),
      std::make_shared<ui::StopwatchTask>(now, ui::ClockRunningStopwatch{.elapsed = 65s, .receivedAt = now}),
  };
  tester.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), tk::make<ui::DashboardExpanded>(data)), {360, 136});
  tester.pump(1s);
  QImage image = frameImage({360, 136});
  for (auto _ : state) {
    paintFrame(tester, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintDashboardTasks)->Unit(benchmark::kMicrosecond);

void BM_PaintDashboardIdle(benchmark::State& state) {
  tk::ViewTester tester;
  tester.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), tk::make<ui::DashboardExpanded>(statusData())),
                  {360, 136});
  tester.pumpAndSettle();
  QImage image = frameImage({360, 136});
  for (auto _ : state) {
    paintFrame(tester, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintDashboardIdle)->Unit(benchmark::kMicrosecond);

// The stopwatch tile in the primary slot: each iteration is one 30 ms tick,
// its rebuild and layout, and the frame's paint.
void BM_DashboardTickFrame(benchmark::State& state) {
  tk::ViewTester tester;
  const auto now = tester.scheduler().now();
  const ui::DashboardTaskPtr stopwatch =
      std::make_shared<ui::StopwatchTask>(now, ui::ClockRunningStopwatch{.elapsed = 65s, .receivedAt = now});
  tester.pumpView(tk::make<tk::Align>(
                      tk::Alignment::topLeft(),
                      tk::make<ui::TileCorners>(false, false, false,
                                                ui::clockTile(stopwatch, ui::TileSize::primary,
                                                              ui::DashboardActions::none(), 348))),
                  {348, 52});
  QImage image = frameImage({348, 52});
  for (auto _ : state) {
    tester.pump(30ms);
    paintFrame(tester, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DashboardTickFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
