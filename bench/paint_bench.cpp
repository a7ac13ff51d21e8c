// Time to paint frames of a representative expanded card: 360 x 136 at
// device pixel ratio 2, clipped to rounded corners, with several texts,
// icons, a gradient disc and a blurred perimeter stroke whose length moves
// on every frame, as a running perimeter timer's does.
#include <benchmark/benchmark.h>

#include <QPainter>

#include "bench/paint_root.h"
#include "toolkit/foundation/change_notifier.h"
#include "toolkit/views/blur.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/listenable_builder.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/path_metrics.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"

namespace {

using tk::make;
using V = std::vector<tk::ViewPtr>;

constexpr QSizeF kCardSize{360, 136};
constexpr double kRatio = 2.0;

// The glowing stroke's extent, advanced by every frame.
struct GlowProgress {
  double share{0.6};
  void advance() { share = share > 0.9 ? 0.3 : share + 0.001; }
};

QPainterPath glowPart(QSizeF size, double share) {
  QPainterPath outline;
  outline.addRoundedRect(QRectF(QPointF(3.5, 3.5), size - QSizeF(7, 7)), 20.5, 20.5);
  const tk::PathMetrics metrics(outline);
  const double half = metrics.length() * share / 2;
  return metrics.extract(metrics.length() / 2 - half, metrics.length() / 2 + half);
}

void paintGlow(QPainter& painter, QSizeF size, double share) {
  const QPainterPath part = glowPart(size, share);
  QPen pen(QColor(255, 255, 255, 46), 9, Qt::SolidLine, Qt::RoundCap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  tk::paintBlurredStroke(painter, part, pen, 4);
  pen.setWidthF(5);
  pen.setColor(QColor(255, 255, 255, 158));
  tk::strokePath(painter, part, pen);
}

class GlowStroke final : public tk::CustomPainter {
 public:
  explicit GlowStroke(const GlowProgress& progress) : progress_(progress) {}
  void paint(QPainter& painter, QSizeF size) const override { paintGlow(painter, size, progress_.share); }

 private:
  const GlowProgress& progress_;
};

// The card's still face: texts, icons and a gradient disc on black.
tk::ViewPtr cardFace() {
  const tk::TextStyle title{.size = 15, .weight = 600, .color = Qt::white};
  const tk::TextStyle body{.size = 13, .weight = 500, .color = tk::argb(0xB3FFFFFF)};
  auto row = make<tk::Row>(V{
      make<tk::SizedBox>(56, 56, make<tk::DecoratedBox>(tk::BoxDecoration{
                                     .gradient = tk::Gradient::linear({tk::argb(0xFFFF9F0A), tk::argb(0xFFBF5AF2)},
                                                                      tk::Alignment::topLeft(), tk::Alignment::bottomRight()),
                                     .borderRadius = tk::BorderRadius::all(12)})),
      make<tk::SizedBox>(12, 0.0),
      make<tk::Expanded>(make<tk::Column>(V{make<tk::Text>("A song with a fairly long title", title, 1, true),
                                            make<tk::Text>("An artist — An album", body, 1, true)},
                                          tk::MainAxisAlignment::center, tk::CrossAxisAlignment::start)),
      make<tk::Icon>("graphic_eq", 22, Qt::white),
  });
  auto controls = make<tk::Row>(V{make<tk::Icon>("skip_previous", 28, Qt::white), make<tk::Icon>("pause", 34, Qt::white),
                                  make<tk::Icon>("skip_next", 28, Qt::white)},
                                tk::MainAxisAlignment::spaceEvenly);
  auto content = make<tk::Padding>(tk::EdgeInsets::symmetric(18, 14),
                                   make<tk::Column>(V{row, make<tk::Spacer>(), controls, make<tk::Text>("1:02", body)}));
  return make<tk::ColoredBox>(Qt::black, content);
}

// With `layers`, the content and the glow each sit in a repaint boundary, as
// a view that moves on its own does.
tk::ViewPtr card(const GlowProgress& progress, tk::Listenable& ticks, bool layers = false) {
  tk::ViewPtr glow = make<tk::CustomPaint>(std::make_shared<GlowStroke>(progress), nullptr, QSizeF(), &ticks);
  tk::ViewPtr face = cardFace();
  if (layers) {
    face = make<tk::RepaintBoundary>(face);
    glow = make<tk::RepaintBoundary>(glow);
  }
  return make<tk::ClipRRect>(tk::BorderRadius::all(24),
                             make<tk::Stack>(V{face, tk::Positioned::fill(glow)}, tk::Alignment::topLeft(),
                                             tk::StackFit::expand));
}

QImage deviceImage() {
  QImage image((kCardSize * kRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kRatio);
  return image;
}

// Frames of the card, the glow moved before each as a tick of its own would:
// its painter is marked, the frame runs, the root paints. Without layers the
// whole card is painted again; with them only the glow's layer is, and the
// rest comes from the layers.
void paintCardFrames(benchmark::State& state, bool layers) {
  GlowProgress progress;
  tk::ChangeNotifier ticks;
  tk::ViewTester tester;
  tester.pumpView(card(progress, ticks, layers), kCardSize);
  QImage image = deviceImage();
  for (auto _ : state) {
    progress.advance();
    ticks.notifyListeners();
    tester.root().drawFrame();
    bench::paintRoot(tester.root(), image);
  }
}

void BM_PaintExpandedCard(benchmark::State& state) { paintCardFrames(state, false); }
BENCHMARK(BM_PaintExpandedCard)->Unit(benchmark::kMicrosecond);

void BM_PaintGlowFrameOverLayers(benchmark::State& state) { paintCardFrames(state, true); }
BENCHMARK(BM_PaintGlowFrameOverLayers)->Unit(benchmark::kMicrosecond);

// A figure that ticks in a layer of its own inside the card's layer, the
// card under rounded corners, painted as a window repaints: only the
// frame's damage, cleared and painted again.
void BM_PaintTickInNestedLayers(benchmark::State& state) {
  tk::ValueNotifier<int> seconds(62);
  const tk::TextStyle body{.size = 13, .weight = 500, .color = tk::argb(0xB3FFFFFF)};
  auto figure =
      make<tk::RepaintBoundary>(make<tk::ListenableBuilder>(&seconds, [&](tk::BuildContext&, const tk::ViewPtr&) {
        const int s = seconds.value();
        return make<tk::Text>(QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0')), body);
      }));
  auto view = make<tk::ClipRRect>(
      tk::BorderRadius::all(24),
      make<tk::RepaintBoundary>(make<tk::Stack>(
          V{cardFace(), make<tk::Positioned>(tk::Positioned::Edges{.right = 60, .bottom = 30}, figure)})));
  tk::ViewTester tester;
  tester.pumpView(view, kCardSize);
  QImage image = deviceImage();
  bench::paintRoot(tester.root(), image);
  for (auto _ : state) {
    seconds.setValue(seconds.value() + 1);
    tester.root().drawFrame();
    bench::paintDamage(tester.root(), image);
  }
}

BENCHMARK(BM_PaintTickInNestedLayers)->Unit(benchmark::kMicrosecond);

// The glow alone (the blurred stroke), moved on every frame.
void BM_PaintGlow(benchmark::State& state) {
  GlowProgress progress;
  QImage image = deviceImage();
  const QPen pen(QColor(255, 255, 255, 46), 9, Qt::SolidLine, Qt::RoundCap);
  for (auto _ : state) {
    progress.advance();
    const QPainterPath part = glowPart(kCardSize, progress.share);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    tk::paintBlurredStroke(painter, part, pen, 4);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintGlow)->Unit(benchmark::kMicrosecond);

// Making the glow's path, which the benchmarks above include.
void BM_GlowPath(benchmark::State& state) {
  GlowProgress progress;
  for (auto _ : state) {
    progress.advance();
    benchmark::DoNotOptimize(glowPart(kCardSize, progress.share));
  }
}
BENCHMARK(BM_GlowPath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
