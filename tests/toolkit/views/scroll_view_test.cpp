#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scroll_view.h"

namespace {

using tk::make;
using tk::makeKeyed;

// `rows` rows of 40, each tappable, in a scroll view 100 tall at the top of
// a 200×200 root: 200 of content scroll by at most 100.
class RowList final : public tk::StatefulView {
 public:
  RowList(int rows, std::vector<int>* taps) : rows(rows), taps(taps) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  int rows;
  std::vector<int>* taps;
};
class RowListState final : public tk::State<RowList> {
 public:
  void initState() override { rows = view().rows; }
  tk::ViewPtr build(tk::BuildContext&) override {
    std::vector<tk::ViewPtr> children;
    auto* taps = view().taps;
    for (int i = 0; i < rows; ++i) {
      children.push_back(makeKeyed<tk::GestureDetector>(
          i, make<tk::SizedBox>(200.0, 40.0, make<tk::ColoredBox>(Qt::red)), [taps, i] { taps->push_back(i); }));
    }
    auto list = make<tk::ScrollView>(make<tk::Column>(std::move(children)));
    return make<tk::Align>(tk::Alignment::topLeft(), make<tk::SizedBox>(200.0, 100.0, list));
  }
  int rows = 0;
};
std::unique_ptr<tk::StateBase> RowList::createState() const { return std::make_unique<RowListState>(); }

class ScrollViewTest : public ::testing::Test {
 protected:
  ScrollViewTest() { tester_.pumpView(make<RowList>(5, &taps_), {200, 200}); }
  // How far the content has moved up.
  double offset() const { return -tester_.rectOf(tester_.find(tk::Key(0))).top(); }

  std::vector<int> taps_;
  tk::ViewTester tester_;
};

TEST_F(ScrollViewTest, TheWheelMovesTheContentWithinItsOverflow) {
  struct Case {
    const char* name;
    std::vector<double> deltas;
    double offset;
  };
  const std::vector<Case> cases = {
      {"down", {30}, 30},
      {"past the end", {500}, 100},
      {"back from the end", {500, -30}, 70},
      {"up at the top", {-20}, 0},
      {"in touchpad steps", {7.5, 7.5, 7.5, -2.5}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tester_.scroll({50, 50}, -offset());  // back to the top
    tester_.pump();
    for (double d : c.deltas) {
      tester_.scroll({50, 50}, d);
      tester_.pump();
    }
    EXPECT_DOUBLE_EQ(offset(), c.offset);
  }
}

TEST_F(ScrollViewTest, OnlyTheVisiblePartIsPaintedAndHit) {
  tester_.scroll({50, 50}, 50);
  tester_.pump();
  // Row 1 spans 40..80 of content: 50 up, it shows at -10..30.
  tester_.tap(QPointF(50, 20));
  EXPECT_EQ(taps_, std::vector<int>{1});

  // Below the viewport nothing is hit or painted, though content lies there.
  tester_.tap(QPointF(50, 130));
  EXPECT_EQ(taps_, std::vector<int>{1});
  const QImage image = tester_.paint();
  EXPECT_EQ(tk::ViewTester::colorAt(image, {50, 90}), QColor(Qt::red));
  EXPECT_EQ(tk::ViewTester::colorAt(image, {50, 130}).alpha(), 0);
}

TEST_F(ScrollViewTest, ScrollsOnlyUnderThePointerAndStaysWithinShrunkContent) {
  tester_.scroll({50, 150}, 40);  // below the viewport
  tester_.pump();
  EXPECT_EQ(offset(), 0);

  tester_.scroll({50, 50}, 100);
  tester_.pump();
  EXPECT_EQ(offset(), 100);
  // Three rows overflow by 20: the content comes down to its new end and
  // scrolls back up from there at once.
  auto* state = tester_.stateOf<RowListState>();
  state->setState([&] { state->rows = 3; });
  tester_.pump();
  EXPECT_EQ(offset(), 20);
  tester_.scroll({50, 50}, -5);
  tester_.pump();
  EXPECT_EQ(offset(), 15);
}

TEST(ScrollViewNestingTest, TheInnermostScrollViewUnderThePointerScrolls) {
  tk::ViewTester tester;
  // An inner list 50 tall with 100 of content, inside an outer one 100 tall
  // with 250 of content.
  auto inner = make<tk::SizedBox>(
      200.0, 50.0, make<tk::ScrollView>(makeKeyed<tk::SizedBox>("inner content", 200.0, 100.0)));
  auto outer = make<tk::ScrollView>(make<tk::Column>(
      std::vector<tk::ViewPtr>{makeKeyed<tk::SizedBox>("outer head", 200.0, 200.0), inner}));
  tester.pumpView(make<tk::Align>(tk::Alignment::topLeft(), make<tk::SizedBox>(200.0, 100.0, outer)), {200, 200});

  tester.scroll({50, 50}, 180);  // over the head: the outer list moves
  tester.pump();
  EXPECT_EQ(tester.rectOf(tester.find("outer head")).top(), -150);
  tester.scroll({50, 75}, 30);  // over the inner list, now at 50..100
  tester.pump();
  EXPECT_EQ(tester.rectOf(tester.find("outer head")).top(), -150);
  EXPECT_EQ(tester.rectOf(tester.find("inner content")).top(), 50 - 30);
}

}  // namespace
