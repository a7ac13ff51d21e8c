// Time to paint one frame of the now-playing card at device pixel ratio 2:
// the expanded card playing with its artwork, artist, progress, volume and
// an output capsule; paused with the grey tint fully applied; with its title
// scrolled half way under the fade; and a frame of the morph at t = 0.5.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>

#include "channels/audio_route_keys.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/view_tester.h"
#include "ui/providers/now_playing/card/now_playing_activity.h"
#include "ui/providers/now_playing/card/now_playing_motion.h"
#include "ui/ui_messenger.h"

namespace {

// The values serve as the benchmark's argument and as indexes into its label array, so the order
// here, the labels and the DenseRange bounds must change together.
enum Case { kPlaying, kPausedTinted, kTitleScrolling, kMorphHalfway };

// A 600 px square of artwork as a player would send it, PNG encoded.
std::shared_ptr<const tk::Bytes> artworkBytes() {
  QImage image(600, 600, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 600, 600);
  gradient.setColorAt(0, QColor(0xFF, 0x9F, 0x0A));
  gradient.setColorAt(1, QColor(0xBF, 0x5A, 0xF2));
  painter.fillRect(image.rect(), gradient);
  // The painter has to let go of the image before it is saved below.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::make_shared<const tk::Bytes>(png.begin(), png.end());
}

// Builds the card once for the chosen case and brings it to the wanted state before timing. The
// loop advances no time, so each iteration paints the same still state and measures painting
// alone.
void BM_PaintNowPlayingCard(benchmark::State& state) {
  const auto which = static_cast<Case>(state.range(0));
  tk::ViewTester tester;
  tk::MessageBus bus(tester.scheduler());
  ui::setUiMessenger(&bus.ui());
  tk::MethodChannel audio(bus.host(), std::string(ui::audio_route::kControlChannel));
  // Installed before the card is pumped, so a volume query made while it mounts already finds an
  // answer. Other calls succeed with no value.
  audio.setMethodCallHandler([](const tk::MethodCall& call, tk::MethodResult result) {
    if (call.method == ui::audio_route::kGetVolumeMethod) {
      result.success(tk::mapOf({{"supported", true}, {"volume", 0.6}, {"muted", false}}));
    } else {
      result.success();
    }
  });

  ui::NowPlayingSnapshot snapshot;
  snapshot.bundleIdentifier = "com.example.Tunes";
  snapshot.title = which == kTitleScrolling ? "A title long enough that it has to scroll to be read in full"
                                            : "Northbound";
  snapshot.artist = "The Lanterns";
  snapshot.playing = which != kPausedTinted;
  snapshot.elapsedSeconds = 62.0;
  snapshot.durationSeconds = 214.0;
  snapshot.timestamp = tester.scheduler().now();
  snapshot.artwork = artworkBytes();
  const ui::AudioRouteSnapshot route{"Living Room Speaker", false};
  const double t = which == kMorphHalfway ? 0.5 : 1.0;

  tester.pumpView(tk::make<ui::NowPlayingCard>(snapshot, route, [] {}, t), {360, 136});
  tester.pump(tk::milliseconds(400));
  if (which == kTitleScrolling) {
    // The title is taken to be the second SlideSwap in the tree; at() throws if there are fewer
    // than two, so a change to the card's layout can break this case.
    const QRectF title = tester.rectOf(tester.findAllOfType<ui::SlideSwap>().at(1));
    tester.hover(QPointF(title.left() + 20, title.center().y()));
    // Waits out the dwell and 500 ms more, which leaves the title part of the way through its
    // scroll.
    tester.pump(ui::MarqueeText::kDwell + tk::milliseconds(500));
  }
  state.SetLabel(std::array{"playing", "paused, tinted", "title scrolling", "morph at 0.5"}[which]);

  // 360 x 136 logical points at ratio 2 make 720 x 272 pixels.
  QImage image(720, 272, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    tester.root().paint(painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  // Swaps the card out while the bus and messenger still exist: locals are destroyed in reverse
  // order, so the tester outlives both the channel and the bus.
  tester.pumpView(tk::make<tk::Builder>([](tk::BuildContext&) { return tk::ViewPtr(); }));
  audio.setMethodCallHandler(nullptr);
  ui::setUiMessenger(nullptr);
}
BENCHMARK(BM_PaintNowPlayingCard)->DenseRange(kPlaying, kMorphHalfway)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
