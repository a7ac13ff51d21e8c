#include <gtest/gtest.h>

#include <QPainter>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/listenable_builder.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/image_probes.h"

namespace {

using tk::make;
using tk::probes::largestDifference;
using V = std::vector<tk::ViewPtr>;

// Paints a diagonal stripe and an antialiased disc, counting its paints; the
// stripe's shade follows `shade` so a change of it shows in the pixels.
class ProbePainter final : public tk::CustomPainter {
 public:
  ProbePainter(int* paints, const int* shade) : paints_(paints), shade_(shade) {}
  void paint(QPainter& painter, QSizeF size) const override {
    ++*paints_;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(*shade_, 40, 200, 180), 3));
    painter.drawLine(QPointF(2, 2), QPointF(size.width() - 2, size.height() - 2));
    painter.setBrush(QColor(250, 120, 0, 200));
    painter.drawEllipse(QRectF(QPointF(size.width() / 3, 2), QSizeF(size.width() / 3, size.width() / 3)));
  }
  // The shade is read through the pointer; its changes come through the listenable.
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const ProbePainter&>(old);
    return o.paints_ != paints_ || o.shade_ != shade_;
  }

 private:
  int* paints_;
  const int* shade_;
};

struct Probe {
  int paints = 0;
  int shade = 10;
  tk::ChangeNotifier repaint;
  tk::ViewPtr view() { return make<tk::CustomPaint>(std::make_shared<ProbePainter>(&paints, &shade), nullptr, QSizeF(), &repaint); }
};

// The probe at a fractional place, in a boundary or not.
tk::ViewPtr scene(Probe& probe, bool layered, QPointF at) {
  tk::ViewPtr content = probe.view();
  if (layered) content = make<tk::RepaintBoundary>(content);
  return make<tk::Stack>(V{make<tk::ColoredBox>(QColor(20, 30, 40)),
                           make<tk::Positioned>(tk::Positioned::Edges{.left = at.x(), .top = at.y(), .width = 50, .height = 30},
                                                content)});
}

struct PlaceCase {
  const char* name;
  QPointF at;
  double ratio;
};

class RepaintBoundaryPixels : public testing::TestWithParam<PlaceCase> {};

TEST_P(RepaintBoundaryPixels, PaintsWhatPaintingDirectlyPaints) {
  const PlaceCase& c = GetParam();
  Probe direct, layered;
  tk::ViewTester directTester;
  directTester.pumpView(scene(direct, false, c.at), {80, 50});
  const QImage expected = directTester.paint(c.ratio);
  tk::ViewTester layeredTester;
  layeredTester.pumpView(scene(layered, true, c.at), {80, 50});
  const QImage first = layeredTester.paint(c.ratio);
  const QImage again = layeredTester.paint(c.ratio);  // from the layer
  EXPECT_LE(largestDifference(first, expected), 2);
  EXPECT_LE(largestDifference(again, expected), 2);
  EXPECT_EQ(layered.paints, 1);
}

INSTANTIATE_TEST_SUITE_P(Places, RepaintBoundaryPixels,
                         testing::Values(PlaceCase{"whole", {10, 8}, 1.0}, PlaceCase{"wholeAtTwo", {10, 8}, 2.0},
                                         PlaceCase{"fraction", {10.3, 8.6}, 1.0},
                                         PlaceCase{"fractionAtTwo", {10.3, 8.6}, 2.0},
                                         PlaceCase{"fractionAtOneAndAHalf", {10.3, 8.6}, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tree whose outside part can be changed without touching the boundary.
class Outside final : public tk::StatefulView {
 public:
  Outside(Probe* probe, tk::ViewPtr other) : probe(probe), other(std::move(other)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  Probe* probe;
  tk::ViewPtr other;
};

class OutsideState final : public tk::State<Outside> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    return make<tk::Stack>(V{make<tk::SizedBox>(60.0, 20.0, make<tk::ColoredBox>(QColor(label, 0, 0))),
                             make<tk::Positioned>(tk::Positioned::Edges{.left = 10, .top = 20, .width = 50, .height = 30},
                                                  make<tk::RepaintBoundary>(view().probe->view()))});
  }
  void recolour() {
    setState([this] { label += 40; });
  }
  int label = 40;
};

std::unique_ptr<tk::StateBase> Outside::createState() const { return std::make_unique<OutsideState>(); }

class RepaintBoundaryTest : public testing::Test {
 protected:
  void SetUp() override {
    tester.root().attach([this] { ++repaints; });
    tester.pumpView(make<Outside>(&probe, nullptr), {100, 60});
    tester.paint(2.0);
  }
  Probe probe;
  tk::ViewTester tester;
  int repaints = 0;
};

TEST_F(RepaintBoundaryTest, PaintsItsChildAgainOnlyWhenSomethingInsideChanged) {
  ASSERT_EQ(probe.paints, 1);
  // A change around the boundary paints the tree, but the child comes from its layer.
  tester.stateOf<OutsideState>()->recolour();
  tester.pump();
  const QImage around = tester.paint(2.0);
  EXPECT_EQ(probe.paints, 1);
  EXPECT_EQ(tk::ViewTester::colorAt(around, {5, 5}), QColor(80, 0, 0));
  // A change inside paints the child again, once, and shows.
  probe.shade = 250;
  probe.repaint.notifyListeners();
  tester.pump();
  const QImage inside = tester.paint(2.0);
  tester.paint(2.0);
  EXPECT_EQ(probe.paints, 2);
  const QPointF onTheStripe(55, 46);
  EXPECT_GT(tk::ViewTester::colorAt(inside, onTheStripe).red(), tk::ViewTester::colorAt(around, onTheStripe).red() + 100);
  // So does a new device pixel ratio.
  tester.paint(1.0);
  EXPECT_EQ(probe.paints, 3);
}

TEST_F(RepaintBoundaryTest, AChildChangingAtEveryPaintShowsEachChangeAndSettlesInALayer) {
  const QPointF onTheStripe(55, 46);
  int lastRed = -1;
  for (int shade : {60, 120, 180, 240}) {
    probe.shade = shade;
    probe.repaint.notifyListeners();
    tester.pump();
    const int red = tk::ViewTester::colorAt(tester.paint(2.0), onTheStripe).red();
    EXPECT_GT(red, lastRed + 20) << "shade " << shade;
    lastRed = red;
  }
  const int moving = probe.paints;
  const QImage still = tester.paint(2.0);
  EXPECT_EQ(tk::ViewTester::colorAt(still, onTheStripe).red(), lastRed);
  EXPECT_LE(probe.paints, moving + 1);
  const int settled = probe.paints;
  EXPECT_EQ(tester.paint(2.0), still);
  EXPECT_EQ(probe.paints, settled);
}

TEST_F(RepaintBoundaryTest, AFrameThatChangedOnlyTheBoundaryAsksToRepaintOnlyItsRectangle) {
  const int before = repaints;
  probe.repaint.notifyListeners();
  tester.pump();
  EXPECT_EQ(repaints, before + 1);
  const QRectF damaged = tester.root().damagedRect();
  EXPECT_TRUE(damaged.contains(QRectF(10, 20, 50, 30)));
  EXPECT_FALSE(damaged.intersects(QRectF(0, 0, 100, 18)));

  // A change outside every boundary repaints everything: an empty rectangle.
  tester.stateOf<OutsideState>()->recolour();
  tester.pump();
  EXPECT_EQ(repaints, before + 2);
  EXPECT_TRUE(tester.root().damagedRect().isEmpty());

  // Nothing changed, nothing asked.
  tester.pump(tk::milliseconds(100));
  EXPECT_EQ(repaints, before + 2);
}

// A boundary inside another: the outer layer holds the inner one's pixels,
// so a change inside the inner one must show through the outer one too.
TEST(NestedRepaintBoundaryTest, AChangeInsideTheInnerBoundaryShowsThroughTheOuterOne) {
  Probe probe;
  tk::ViewTester tester;
  int repaints = 0;
  tester.root().attach([&repaints] { ++repaints; });
  tester.pumpView(make<tk::RepaintBoundary>(make<tk::Stack>(
                      V{make<tk::ColoredBox>(QColor(20, 30, 40)),
                        make<tk::Positioned>(tk::Positioned::Edges{.left = 10, .top = 20, .width = 50, .height = 30},
                                             make<tk::RepaintBoundary>(probe.view()))})),
                  {100, 60});
  const QPointF onTheStripe(55, 46);
  const QImage before = tester.paint(2.0);
  tester.paint(2.0);
  const int repaintsBefore = repaints;
  probe.shade = 250;
  probe.repaint.notifyListeners();
  tester.pump();
  EXPECT_EQ(repaints, repaintsBefore + 1);
  // Only the inner box is damaged, though the outer layer is painted again.
  EXPECT_FALSE(tester.root().damagedRect().isEmpty());
  EXPECT_FALSE(tester.root().damagedRect().intersects(QRectF(0, 0, 100, 18)));
  const QImage after = tester.paint(2.0);
  EXPECT_GT(tk::ViewTester::colorAt(after, onTheStripe).red(), tk::ViewTester::colorAt(before, onTheStripe).red() + 100);
  EXPECT_EQ(probe.paints, 2);
}

// Paints a square reaching `overhang` beyond its box on every side, in a
// shade that changes at every paint.
class OverhangPainter final : public tk::CustomPainter {
 public:
  explicit OverhangPainter(int* paints) : paints_(paints) {}
  void paint(QPainter& painter, QSizeF size) const override {
    ++*paints_;
    painter.fillRect(QRectF(QPointF(-10, -10), size + QSizeF(20, 20)), QColor(200, (*paints_ * 40) % 256, 0));
  }
  bool shouldRepaint(const tk::CustomPainter&) const override { return false; }

 private:
  int* paints_;
};

// In a layer or painted directly (while it changes at every paint), what the
// child paints beyond the boundary's box is cut off: the frame's damage
// covers only the box, so anything beyond it would stay on screen.
TEST(RepaintBoundaryClipTest, WhatTheChildPaintsBeyondTheBoxIsCutOffAlsoWhilePaintedDirectly) {
  int paints = 0;
  tk::ChangeNotifier repaint;
  tk::ViewTester tester;
  tester.pumpView(make<tk::Stack>(V{make<tk::Positioned>(
                      tk::Positioned::Edges{.left = 20, .top = 20, .width = 40, .height = 20},
                      make<tk::RepaintBoundary>(make<tk::CustomPaint>(std::make_shared<OverhangPainter>(&paints),
                                                                      nullptr, QSizeF(), &repaint)))}),
                  {100, 60});
  for (int frame = 0; frame < 5; ++frame) {
    const QImage image = tester.paint(2.0);
    EXPECT_EQ(tk::ViewTester::colorAt(image, {30, 30}).red(), 200) << "frame " << frame;
    EXPECT_EQ(tk::ViewTester::colorAt(image, {15, 30}).alpha(), 0) << "frame " << frame;
    EXPECT_EQ(tk::ViewTester::colorAt(image, {30, 45}).alpha(), 0) << "frame " << frame;
    repaint.notifyListeners();
    tester.pump();
  }
  EXPECT_GE(paints, 5);
}

// A shadow that a box casts beyond itself is part of what the boundary
// shows, in its layer and in the damage of a frame that changes it.
TEST(RepaintBoundaryShadowTest, ABoxShadowBeyondTheBoxIsPaintedAndRepainted) {
  tk::ValueNotifier<QColor> fill(QColor(200, 200, 200));
  const auto scene = [&fill](bool layered) {
    tk::ViewPtr box = make<tk::ListenableBuilder>(&fill, [&fill](tk::BuildContext&, const tk::ViewPtr&) {
      return make<tk::DecoratedBox>(tk::BoxDecoration{
          .color = fill.value(),
          .borderRadius = tk::BorderRadius::all(6),
          .boxShadow = {tk::BoxShadow{.color = QColor(0, 0, 0, 160), .offset = {0, 3}, .blurRadius = 8}}});
    });
    if (layered) box = make<tk::RepaintBoundary>(box);
    return make<tk::Stack>(
        V{make<tk::Positioned>(tk::Positioned::Edges{.left = 30, .top = 20, .width = 40, .height = 20}, box)});
  };
  tk::ViewTester direct;
  direct.pumpView(scene(false), {100, 70});
  const QImage expected = direct.paint(2.0);
  tk::ViewTester layered;
  int repaints = 0;
  layered.root().attach([&repaints] { ++repaints; });
  layered.pumpView(scene(true), {100, 70});
  // Below the box, further below, and beside it on both sides.
  for (const QPointF at : {QPointF(50, 43), QPointF(50, 47), QPointF(73, 30), QPointF(27, 30)}) {
    SCOPED_TRACE(testing::Message() << "at " << at.x() << ", " << at.y());
    EXPECT_GT(tk::ViewTester::colorAt(expected, at).alpha(), 8);
    EXPECT_NEAR(tk::ViewTester::colorAt(layered.paint(2.0), at).alpha(), tk::ViewTester::colorAt(expected, at).alpha(),
                2);
  }
  EXPECT_LE(largestDifference(layered.paint(2.0), expected), 2);
  // A change of the box damages the shadow's reach too.
  const int before = repaints;
  fill.setValue(QColor(90, 90, 90));
  layered.pump();
  EXPECT_EQ(repaints, before + 1);
  const QRectF damaged = layered.root().damagedRect();
  EXPECT_FALSE(damaged.isEmpty());
  EXPECT_TRUE(damaged.contains(QRectF(25, 15, 50, 35)));
}

// A layout of the whole tree for a change elsewhere leaves a LayoutBuilder's
// subtree alone: rebuilding it would update, and so repaint, all below it.
TEST(LayoutBuilderTest, BuildsAgainOnlyForNewConstraintsOrANewView) {
  Probe probe;
  tk::ViewTester tester;
  int builds = 0;
  auto builder = make<tk::LayoutBuilder>([&builds](tk::BuildContext&, const tk::BoxConstraints&) {
    ++builds;
    return make<tk::Text>("built");
  });
  tester.pumpView(make<Outside>(&probe, nullptr), {100, 60});
  tester.root().setView(make<tk::Column>(V{make<tk::SizedBox>(100.0, 20.0, builder), make<Outside>(&probe, nullptr)}));
  tester.pump();
  const int afterMount = builds;
  EXPECT_GE(afterMount, 1);
  tester.stateOf<OutsideState>()->recolour();
  tester.pump();
  EXPECT_EQ(builds, afterMount);
  tester.setSize({90, 60});
  tester.pump();
  EXPECT_EQ(builds, afterMount + 1);
}

}  // namespace
