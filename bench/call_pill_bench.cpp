// Time to paint the expanded call pill at device pixel ratio 2: once settled
// (mark from icon bytes, texts, divider, live dot, length and the Open capsule
// on its surface), and a frame in which only the live dot moved.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPainter>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "ui/providers/calls/call_activity.h"

namespace {

using namespace std::chrono_literals;

tk::Bytes appIcon() {
  QImage image(128, 128, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor(20 + x, 90 + y / 2, 240, 255));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(data.begin(), data.end());
}

// A settled expanded pill of a live Zoom call. Without a start its length
// stands still, so the dot is the only thing that moves.
void showPill(tk::ViewTester& tester, bool running) {
  tk::MotionSettings::setReduceMotion(false);
  ui::CallEvent event;
  event.id = "us.zoom.xos#1";
  event.appName = "Zoom";
  event.appId = "us.zoom.xos";
  event.title = "Design review";
  event.icon = appIcon();
  event.actions = {ui::CallAction::open};
  if (running) event.connectedAt = tester.scheduler().now() - 65s;
  tester.pumpView(tk::make<tk::ColoredBox>(Qt::black, tk::make<ui::CallPill>(event, true, std::nullopt, nullptr)),
                  {360, 136});
  tester.pump(1s);
}

// Paints as the view controller does: only the frame's damaged rectangle,
// or everything when the frame marked no part of its own.
void paintFrame(tk::ViewTester& tester, QImage& image) {
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const QRectF damage = tester.root().damagedRect();
  if (!damage.isEmpty()) painter.setClipRect(damage);
  tester.root().paint(painter);
  painter.end();
  benchmark::DoNotOptimize(image.constBits());
}

QImage frameImage() {
  QImage image(720, 272, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  image.fill(Qt::transparent);
  return image;
}

void BM_PaintExpandedCallPill(benchmark::State& state) {
  tk::ViewTester tester;
  showPill(tester, true);
  QImage image = frameImage();
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    tester.root().paint(painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintExpandedCallPill)->Unit(benchmark::kMicrosecond);

void BM_PaintCallPillDotFrame(benchmark::State& state) {
  tk::ViewTester tester;
  showPill(tester, false);
  QImage image = frameImage();
  paintFrame(tester, image);
  for (auto _ : state) {
    state.PauseTiming();
    tester.pump(tk::FrameScheduler::kFrameInterval);  // the dot's next step
    state.ResumeTiming();
    paintFrame(tester, image);
  }
  const QRectF damage = tester.root().damagedRect();
  state.counters["repainted_area"] = damage.isEmpty() ? 360.0 * 136.0 : damage.width() * damage.height();
}
BENCHMARK(BM_PaintCallPillDotFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
