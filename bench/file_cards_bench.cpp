// Time to paint one frame of the file cards at device pixel ratio 2: the
// screenshot card halfway between pill and card with a 480 x 270 thumbnail,
// and the expanded downloads card of three transfers.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPainter>

#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/view_tester.h"
#include "ui/providers/download_activity.h"
#include "ui/providers/screenshot_activity.h"
#include "ui/ui_messenger.h"

namespace {

tk::Bytes thumbnail() {
  QImage image(480, 270, QImage::Format_ARGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor(40, 90, 160));
  painter.fillRect(QRect(40, 30, 200, 120), QColor(230, 230, 230));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(bytes.begin(), bytes.end());
}

// Paints what `tester` shows, frame after frame.
void paintFrames(benchmark::State& state, tk::ViewTester& tester) {
  QImage image(720, 272, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    tester.root().paint(painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_PaintScreenshotMorph(benchmark::State& state) {
  tk::ViewTester tester;
  tk::MessageBus bus(tester.scheduler());
  ui::setUiMessenger(&bus.ui());
  ui::ScreenshotSnapshot snapshot;
  snapshot.name = "Screenshot 2025-03-14 at 9.41.07";
  snapshot.width = 3024;
  snapshot.height = 1701;
  snapshot.thumbnailPng = thumbnail();
  const ui::Activity activity = ui::buildScreenshotActivity(snapshot, std::chrono::seconds(30));
  auto morph = *activity.morphBuilder;
  tester.pumpView(tk::make<tk::Builder>([morph](tk::BuildContext& c) { return morph(c, 0.5); }), {360, 136});
  tester.pumpAndSettle();
  paintFrames(state, tester);
  tester.pumpView(nullptr);
  ui::setUiMessenger(nullptr);
}
BENCHMARK(BM_PaintScreenshotMorph)->Unit(benchmark::kMicrosecond);

void BM_PaintDownloadsCard(benchmark::State& state) {
  tk::ViewTester tester;
  tk::MessageBus bus(tester.scheduler());
  ui::setUiMessenger(&bus.ui());
  std::vector<ui::DownloadTransfer> transfers;
  for (const char* name : {"Report.pdf", "Holiday photos.zip", "installer.dmg"}) {
    ui::DownloadTransfer t;
    t.id = name;
    t.name = name;
    t.operation = ui::TransferOperation::downloading;
    t.fraction = 0.4;
    t.totalUnits = 50'000'000;
    t.completedUnits = 20'000'000;
    transfers.push_back(t);
  }
  const ui::Activity activity = ui::buildDownloadActivity(transfers, {});
  auto expanded = activity.expandedBuilder;
  tester.pumpView(tk::make<tk::Builder>([expanded](tk::BuildContext& c) { return expanded(c, ui::LifecycleState::expanded); }),
                  {360, 136});
  tester.pumpAndSettle();
  paintFrames(state, tester);
  tester.pumpView(nullptr);
  ui::setUiMessenger(nullptr);
}
BENCHMARK(BM_PaintDownloadsCard)->Unit(benchmark::kMicrosecond);

// One update of the expanded downloads card with `range(0)` transfers, in
// which the first transfer is another one and the fraction moved: the card is
// built again and laid out (its paint is the card's of any count). The names
// joined under the bar are what grows with the count.
void BM_UpdateDownloadsCard(benchmark::State& state) {
  tk::ViewTester tester;
  tk::MessageBus bus(tester.scheduler());
  ui::setUiMessenger(&bus.ui());
  std::vector<ui::DownloadTransfer> transfers;
  for (int i = 0; i < state.range(0); ++i) {
    ui::DownloadTransfer t;
    t.id = "t" + std::to_string(i);
    t.name = "Holiday photo " + std::to_string(i) + ".heic";
    t.operation = ui::TransferOperation::downloading;
    t.fraction = 0.4;
    transfers.push_back(t);
  }
  const auto show = [&] {
    const ui::Activity activity = ui::buildDownloadActivity(transfers, {});
    auto expanded = activity.expandedBuilder;
    tester.pumpView(
        tk::make<tk::Builder>([expanded](tk::BuildContext& c) { return expanded(c, ui::LifecycleState::expanded); }),
        {360, 136});
  };
  show();
  tester.pumpAndSettle();
  int step = 0;
  for (auto _ : state) {
    ++step;
    transfers.front().name = step % 2 == 0 ? "Holiday photo 0.heic" : "Contract draft.pdf";
    transfers.front().fraction = step % 2 == 0 ? 0.4 : 0.5;
    show();
    tester.pump(std::chrono::milliseconds(16));
  }
  tester.pumpView(nullptr);
  ui::setUiMessenger(nullptr);
}
BENCHMARK(BM_UpdateDownloadsCard)->Arg(3)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
