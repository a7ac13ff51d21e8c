// Time to paint one frame of a representative expanded card: 360 x 136 at
// device pixel ratio 2, clipped to rounded corners, with several texts,
// icons, a gradient disc and a blurred perimeter stroke.
#include <benchmark/benchmark.h>

#include "bench/frame_paint.h"

#include <QPainter>

#include "toolkit/views/blur.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/path_metrics.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"

namespace {

using tk::make;
using V = std::vector<tk::ViewPtr>;

class GlowStroke final : public tk::CustomPainter {
 public:
  void paint(QPainter& painter, QSizeF size) const override {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(3.5, 3.5), size - QSizeF(7, 7)), 20.5, 20.5);
    const tk::PathMetrics metrics(outline);
    const QPainterPath part = metrics.extract(metrics.length() * 0.2, metrics.length() * 0.8);
    QPen pen(QColor(255, 255, 255, 46), 9, Qt::SolidLine, Qt::RoundCap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    tk::paintBlurredStroke(painter, part, pen, 4);
    pen.setWidthF(5);
    pen.setColor(QColor(255, 255, 255, 158));
    painter.strokePath(part, pen);
  }
};

tk::ViewPtr card() {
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
  return make<tk::ClipRRect>(tk::BorderRadius::all(24),
                             make<tk::Stack>(V{make<tk::ColoredBox>(Qt::black), content,
                                               tk::Positioned::fill(make<tk::CustomPaint>(std::make_shared<GlowStroke>()))},
                                             tk::Alignment::topLeft(), tk::StackFit::expand));
}

void BM_PaintExpandedCard(benchmark::State& state) {
  tk::ViewTester tester;
  tester.pumpView(card(), {360, 136});
  QImage image = frameImage({360, 136});
  for (auto _ : state) {
    paintFrame(tester, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintExpandedCard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
