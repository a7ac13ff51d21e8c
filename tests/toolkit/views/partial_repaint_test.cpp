#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "toolkit/engine/view_root.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/image_probes.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/text.h"

namespace {

using tk::make;
using tk::probes::largestDifference;
using V = std::vector<tk::ViewPtr>;

// Everything that changes in the scene, as plain values.
struct Look {
  int innerShade = 40;      // the stripe inside the faded inner boundary
  double movingLeft = 50.5;  // the inner boundary that moves
  double movingWidth = 24;
  QColor outerFill{60, 90, 140};  // the outer boundary's own content
  double fade = 0.7;             // the opacity between the two layers
  int scaledShade = 200;         // the boundary under a scale
};

// A diagonal stripe and an antialiased disc in a shade, apart: under an
// opacity, painting them directly fades them as a layer would.
class ShadePainter final : public tk::CustomPainter {
 public:
  explicit ShadePainter(int shade) : shade_(shade) {}
  void paint(QPainter& painter, QSizeF size) const override {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(shade_, 200 - shade_ / 2, 90, 220), 2.5));
    painter.drawLine(QPointF(1, 1), QPointF(size.width() - 1, size.height() - 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, shade_, 0, 190));
    const double side = size.height() / 2.5;
    painter.drawEllipse(QRectF(QPointF(size.width() * 0.62, 1.5), QSizeF(side, side)));
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const ShadePainter&>(old).shade_ != shade_;
  }

 private:
  int shade_;
};

tk::ViewPtr shaded(int shade) { return make<tk::CustomPaint>(std::make_shared<ShadePainter>(shade)); }

tk::ViewPtr at(double left, double top, double width, double height, tk::ViewPtr child) {
  return make<tk::Positioned>(tk::Positioned::Edges{.left = left, .top = top, .width = width, .height = height},
                              std::move(child));
}

// An outer boundary at a fractional place holding a rounded, shadowed box,
// text, and three inner boundaries: one under an opacity, one that moves
// and resizes, one under a scale. A box outside both overlaps it.
tk::ViewPtr scene(const Look& look) {
  auto outer = make<tk::Stack>(V{
      at(4, 3, 92, 64,
         make<tk::DecoratedBox>(tk::BoxDecoration{
             .color = look.outerFill,
             .borderRadius = tk::BorderRadius::all(9),
             .boxShadow = {tk::BoxShadow{.color = QColor(0, 0, 0, 120), .offset = {0, 2}, .blurRadius = 5}}})),
      at(10, 44, 70, 18, make<tk::Text>("12:34 ago", tk::TextStyle{.size = 11, .color = QColor(240, 240, 230)})),
      at(8.25, 8, 30, 20, make<tk::Opacity>(look.fade, make<tk::RepaintBoundary>(shaded(look.innerShade)))),
      at(look.movingLeft, 30.5, look.movingWidth, 14, make<tk::RepaintBoundary>(shaded(120))),
      at(58, 6, 30, 22, tk::Transform::scale(0.8, make<tk::RepaintBoundary>(shaded(look.scaledShade)))),
  });
  return make<tk::Stack>(V{
      make<tk::ColoredBox>(QColor(25, 25, 30)),
      at(6.3, 4.6, 104, 74, make<tk::RepaintBoundary>(outer)),
      at(0, 0, 20, 12, make<tk::ColoredBox>(QColor(200, 40, 40, 160))),
  });
}

class Scene final : public tk::StatefulView {
 public:
  explicit Scene(Look look) : look(look) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  Look look;
};

class SceneState final : public tk::State<Scene> {
 public:
  void initState() override { look = view().look; }
  tk::ViewPtr build(tk::BuildContext&) override { return scene(look); }
  void change(const std::function<void(Look&)>& edit) {
    setState([&] { edit(look); });
  }
  Look look;
};

std::unique_ptr<tk::StateBase> Scene::createState() const { return std::make_unique<SceneState>(); }

constexpr QSizeF kSize{116, 84};
constexpr double kRatio = 2.0;

// The same look mounted afresh and painted whole, every layer made anew,
// into an image like `like`. A second tester would take the frame clock
// from the first: a bare root lays its view out as it is set.
QImage fullRepaint(const Look& look, const QImage& like) {
  tk::ViewRoot fresh;
  fresh.setSize(kSize, kRatio);
  fresh.setView(make<Scene>(look));
  QImage image = tk::probes::blankLike(like);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  fresh.paint(painter);
  return image;
}

// Paints over `window` only what the last frame damaged, as a window does.
void paintDamage(tk::ViewTester& tester, QImage& window) {
  const QRectF damaged = tester.root().damagedRect();
  const QRectF area = damaged.isEmpty() ? QRectF(QPointF(), kSize) : damaged;
  QPainter painter(&window);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  painter.setClipRect(area);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(area, Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  tester.root().paint(painter);
}

// Byte for byte, or where and by how much the first pixel differs.
testing::AssertionResult sameImage(const QImage& actual, const QImage& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  if (actual.size() != expected.size()) return testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y))
        return testing::AssertionFailure() << "device pixel " << x << ", " << y << " is " << std::hex
                                           << actual.pixel(x, y) << ", not " << expected.pixel(x, y) << std::dec
                                           << " (largest difference " << largestDifference(actual, expected) << ")";
  return testing::AssertionFailure() << "formats differ";
}

struct Step {
  const char* name;
  std::function<void(Look&)> edit;
};

const std::vector<Step>& steps() {
  static const std::vector<Step> all{
      {"inner change", [](Look& l) { l.innerShade = 230; }},
      {"inner move", [](Look& l) { l.movingLeft = 61.75; }},
      {"outer change", [](Look& l) { l.outerFill = QColor(140, 60, 90); }},
      {"inner change again", [](Look& l) { l.innerShade = 90; }},
      {"opacity between", [](Look& l) { l.fade = 0.35; }},
      {"inner resize", [](Look& l) { l.movingWidth = 31; }},
      {"change under a scale", [](Look& l) { l.scaledShade = 20; }},
      {"move and change at once",
       [](Look& l) {
         l.movingLeft = 12;
         l.innerShade = 160;
       }},
  };
  return all;
}

class PartialRepaintTest : public testing::Test {
 protected:
  void SetUp() override {
    tester.pumpView(make<Scene>(Look{}), kSize);
    tester.paint(kRatio);
    // The outer layer painted whole again, so the inner ones are painted
    // once unchanged: their next change is the first in a row, and they
    // paint it in their layers.
    apply({"outer change", [](Look& l) { l.outerFill = QColor(70, 100, 130); }});
    window = tester.paint(kRatio);
    tester.paint(kRatio);
    ASSERT_TRUE(sameImage(window, fullRepaint(tester.stateOf<SceneState>()->look, window)));
  }
  Look apply(const Step& step) {
    tester.stateOf<SceneState>()->change(step.edit);
    tester.pump();
    return tester.stateOf<SceneState>()->look;
  }
  tk::ViewTester tester;
  QImage window;
};

// Each change painted once, so the outer layer is painted again only within
// the inner boundaries' areas: the window and a whole paint of the same tree
// show exactly what a fresh tree shows.
TEST_F(PartialRepaintTest, LayersPaintedAgainInPartShowWhatAFullRepaintShows) {
  for (const Step& step : steps()) {
    SCOPED_TRACE(step.name);
    const Look look = apply(step);
    paintDamage(tester, window);
    const QImage expected = fullRepaint(look, window);
    EXPECT_TRUE(sameImage(window, expected));
    EXPECT_TRUE(sameImage(tester.paint(kRatio), expected));
  }
}

// Changes at every frame paint the outer boundary directly, where damaged;
// once it holds still its layer catches up with all it missed.
TEST_F(PartialRepaintTest, ALayerPaintedDirectlyMeanwhileCatchesUpOnceStill) {
  Look look;
  for (const Step& step : steps()) {
    SCOPED_TRACE(step.name);
    look = apply(step);
    paintDamage(tester, window);
    // Painting straight onto the window rounds a little differently from
    // composing a layer.
    EXPECT_LE(largestDifference(window, fullRepaint(look, window)), 2);
  }
  tester.paint(kRatio);
  EXPECT_TRUE(sameImage(tester.paint(kRatio), fullRepaint(look, window)));
}

// Only what changed is damaged: an inner change or move leaves the rest of
// the outer boundary out of the frame's damage.
TEST_F(PartialRepaintTest, AnInnerChangeDamagesOnlyItsOwnArea) {
  apply(steps()[0]);
  QRectF damaged = tester.root().damagedRect();
  EXPECT_FALSE(damaged.isEmpty());
  EXPECT_TRUE(damaged.contains(QRectF(6.3 + 8.25, 4.6 + 8, 30, 20)));
  EXPECT_FALSE(damaged.intersects(QRectF(60, 40, 40, 30)));
  paintDamage(tester, window);

  apply(steps()[1]);
  damaged = tester.root().damagedRect();
  // Where it was and where it went, not the text beside them.
  EXPECT_TRUE(damaged.contains(QRectF(6.3 + 50.5, 4.6 + 30.5, 24, 14)));
  EXPECT_TRUE(damaged.contains(QRectF(6.3 + 61.75, 4.6 + 30.5, 24, 14)));
  EXPECT_FALSE(damaged.intersects(QRectF(0, 60, 116, 24)));
}

}  // namespace
