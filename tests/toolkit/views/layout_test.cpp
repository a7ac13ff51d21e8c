/*
 * Lays out small view trees with tk::ViewTester and checks the rectangles and text sizes that
 * result. The table of LayoutCase values feeds a single test body, which pumps the case's view
 * into a 200 x 100 root, finds the box keyed "p" and compares where it landed. The later tests
 * cover a LayoutBuilder across a root resize, direct calls of measureText and layoutText, and one
 * Text shown repeatedly in the same tester with different inputs.
 */
#include <gtest/gtest.h>

#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"

// Readable rectangles in failure messages.
void PrintTo(const QRectF& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

using tk::make;
using tk::makeKeyed;

// Tight constraints override the size asked for: in rootIsTight a 10 x 10 probe still fills 200 x
// 100.
tk::ViewPtr probe(const char* key, double w, double h) { return makeKeyed<tk::SizedBox>(key, w, h); }
// Without a size of its own the box shows what its parent imposes: the padding case leaves it 200
// - 5 - 15 = 180 by 100 - 10 - 20 = 70.
tk::ViewPtr probe(const char* key) { return makeKeyed<tk::SizedBox>(key, std::nullopt, std::nullopt); }

struct LayoutCase {
  // Used as the generated test's name suffix, so gtest needs it unique in the table and free of
  // spaces or punctuation.
  const char* name;
  // A factory, because the table is built when tests are registered, before the test body has made
  // its ViewTester.
  std::function<tk::ViewPtr()> view;
  QRectF expected;  // where the box keyed "p" lands in a 200 x 100 root
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, PlacesTheProbe) {
  tk::ViewTester tester;
  tester.pumpView(GetParam().view(), {200, 100});
  EXPECT_EQ(tester.rectOf(tester.find("p")), GetParam().expected);
}

using tk::Alignment;
using tk::EdgeInsets;
using V = std::vector<tk::ViewPtr>;

INSTANTIATE_TEST_SUITE_P(
    Views, LayoutTest,
    testing::Values(
        LayoutCase{"rootIsTight", [] { return probe("p", 10, 10); }, {0, 0, 200, 100}},
        LayoutCase{"center", [] { return make<tk::Center>(probe("p", 20, 10)); }, {90, 45, 20, 10}},
        LayoutCase{"alignBottomRight", [] { return make<tk::Align>(Alignment::bottomRight(), probe("p", 20, 10)); },
                   {180, 90, 20, 10}},
        LayoutCase{"padding",
                   [] { return make<tk::Padding>(EdgeInsets::only(5, 10, 15, 20), probe("p")); },
                   {5, 10, 180, 70}},
        LayoutCase{"overflowBoxExactlyTopCenter",
                   [] {
                     // Center puts the 50 x 20 box at (75, 40). The 120 wide child hangs out
                     // evenly on both sides, 75 + (50 - 120) / 2 = 40, and shares the top edge at
                     // y 40.
                     return make<tk::Center>(make<tk::SizedBox>(
                         50, 20, tk::OverflowBox::exactly({120, 60}, probe("p"), Alignment::topCenter())));
                   },
                   {40, 40, 120, 60}},
        LayoutCase{"positionedByEdges",
                   [] {
                     // Opposite edges fix a width, 200 - 10 - 30 = 160; one edge plus a height
                     // fixes a position, y = 100 - 5 - 20 = 75.
                     return make<tk::Stack>(V{make<tk::Positioned>(
                         tk::Positioned::Edges{.left = 10, .right = 30, .bottom = 5, .height = 20}, probe("p"))});
                   },
                   {10, 75, 160, 20}},
        LayoutCase{"positionedFill", [] { return make<tk::Stack>(V{tk::Positioned::fill(probe("p"), EdgeInsets::all(4))}); },
                   {4, 4, 192, 92}},
        LayoutCase{"stackAlignsUnpositioned",
                   [] {
                     return make<tk::Center>(
                         make<tk::Stack>(V{probe("big", 60, 40), probe("p", 20, 10)}, Alignment::center()));
                   },
                   {90, 45, 20, 10}},
        LayoutCase{"rowExpandedShares",
                   [] {
                     // The fixed child is taken off first, then the flex factors divide the rest:
                     // (200 - 20) * 3 / 4 = 135, starting at x 20.
                     return make<tk::Row>(V{probe("a", 20, 10), make<tk::Expanded>(probe("p"), 3),
                                            make<tk::Expanded>(probe("b"), 1)});
                   },
                   {20, 50, 135, 0}},  // loose cross axis: an unsized box takes no height
        LayoutCase{"rowCentresCrossAxis",
                   [] { return make<tk::Row>(V{probe("p", 20, 10)}, tk::MainAxisAlignment::end); },
                   {180, 45, 20, 10}},
        LayoutCase{"rowSpaceBetween",
                   [] {
                     // The free 200 - 3 * 20 = 140 becomes two gaps of 70, putting the boxes at x
                     // 0, 90 and 180.
                     return make<tk::Row>(V{probe("a", 20, 10), probe("b", 20, 10), probe("p", 20, 10)},
                                          tk::MainAxisAlignment::spaceBetween, tk::CrossAxisAlignment::start);
                   },
                   {180, 0, 20, 10}},
        LayoutCase{"columnStretchAndSpacer",
                   [] {
                     // The spacer absorbs 100 - 10 = 90 of the height; stretch overrides the
                     // probe's width of 20 with the full 200.
                     return make<tk::Column>(V{make<tk::Spacer>(), probe("p", 20, 10)}, tk::MainAxisAlignment::start,
                                             tk::CrossAxisAlignment::stretch);
                   },
                   {0, 90, 200, 10}},
        LayoutCase{"columnMinSizeInCenter",
                   [] {
                     // Shrunk to its children the column is 30 x 20, so it is centred at (85, 40).
                     // At full height the probe would start at y 0.
                     return make<tk::Center>(make<tk::Column>(V{probe("p", 30, 10), probe("b", 10, 10)},
                                                              tk::MainAxisAlignment::start,
                                                              tk::CrossAxisAlignment::start, tk::MainAxisSize::min));
                   },
                   {85, 40, 30, 10}},
        LayoutCase{"flexibleLooseKeepsNaturalSize",
                   [] { return make<tk::Row>(V{make<tk::Flexible>(make<tk::Align>(Alignment::topLeft(), probe("p", 20, 10), 1.0, 1.0))}); },
                   {0, 45, 20, 10}},
        LayoutCase{"layoutBuilderSeesConstraints",
                   [] {
                     // The builder gets the root's limits, so the probe asks for 200 / 4 by 100 /
                     // 2. Without Align the root's tight constraints would stretch it.
                     return make<tk::LayoutBuilder>([](tk::BuildContext&, const tk::BoxConstraints& c) {
                       return make<tk::Align>(Alignment::topLeft(), probe("p", c.maxWidth / 4, c.maxHeight / 2));
                     });
                   },
                   {0, 0, 50, 50}},
        LayoutCase{"containerMarginPaddingSize",
                   [] {
                     // Width and height include the padding but not the margin: the probe starts
                     // at 10 + 5 = 15 and keeps 60 - 2 * 5 = 50 by 40 - 2 * 5 = 30.
                     return make<tk::Align>(Alignment::topLeft(),
                                            make<tk::Container>(tk::Container::Props{.width = 60,
                                                                                     .height = 40,
                                                                                     .padding = EdgeInsets::all(5),
                                                                                     .margin = EdgeInsets::all(10),
                                                                                     .color = QColor(Qt::black),
                                                                                     .child = probe("p")}));
                   },
                   {15, 15, 50, 30}},
        LayoutCase{"translatedBox",
                   [] {
                     // rectOf includes transforms, so the shift shows in the result. The scaling
                     // case below relies on this too: a 40 wide box at x 80, halved about x 100,
                     // spans 90 to 110.
                     return make<tk::Align>(Alignment::topLeft(), tk::Transform::translate(7, 3, probe("p", 10, 10)));
                   },
                   {7, 3, 10, 10}},
        LayoutCase{"horizontalScaleAboutCentre",
                   [] { return make<tk::Center>(tk::Transform::scaleXY(0.5, 1, probe("p", 40, 10))); },
                   {90, 45, 20, 10}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(LayoutBuilderTest, RebuildsWhenTheRootResizes) {
  tk::ViewTester tester;
  std::vector<double> widths;
  tester.pumpView(make<tk::LayoutBuilder>([&](tk::BuildContext&, const tk::BoxConstraints& c) {
                    widths.push_back(c.maxWidth);
                    return probe("p");
                  }),
                  {253, 41});
  tester.setSize({360, 136});
  tester.pump();
  ASSERT_FALSE(widths.empty());
  // Only the last recorded width counts, so the builder may run more than once per size.
  EXPECT_EQ(widths.back(), 360);
  EXPECT_EQ(tester.rectOf(tester.find("p")).size(), QSizeF(360, 136));
}

TEST(TextLayoutTest, WrapsLimitsLinesAndElides) {
  tk::ViewTester tester;  // a GUI application for fonts
  const tk::TextStyle style{.size = 13};
  const QString text = "The quick brown fox jumps over the lazy dog again and again";
  const QSizeF one = tk::measureText("The", style);
  EXPECT_GT(one.width(), 0);
  EXPECT_GT(one.height(), 10);

  const auto wrapped = tk::layoutText(text, style, 100);
  EXPECT_GT(wrapped.lines.size(), 2u);
  EXPECT_LE(wrapped.size.width(), 100);

  const auto limited = tk::layoutText(text, style, 100, 2, true);
  ASSERT_EQ(limited.lines.size(), 2u);
  EXPECT_TRUE(limited.truncated);
  EXPECT_TRUE(limited.lines.back().text.endsWith(QChar(0x2026)));
  // Eliding keeps the normal line height: two lines are as high as two measured single lines.
  EXPECT_DOUBLE_EQ(limited.size.height(), 2 * one.height());

  const auto single = tk::layoutText(text, style, 80, 1, true);
  ASSERT_EQ(single.lines.size(), 1u);
  EXPECT_LE(single.lines[0].width, 80);

  const auto fits = tk::layoutText("Hi", style, 100, 1, true);
  EXPECT_FALSE(fits.truncated);
  EXPECT_EQ(fits.lines[0].text, "Hi");

  // With no width limit only the newline breaks the text, and height multiplies the font size: 2
  // lines * 10 * 2 = 40.
  const auto lineHeight = tk::layoutText("a\nb", tk::TextStyle{.size = 10, .height = 2}, tk::kInfinity);
  EXPECT_EQ(lineHeight.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(lineHeight.size.height(), 40);
}

// A text keeps its lines between frames; each thing they depend on lays it
// out again.
TEST(TextLayoutTest, ATextIsLaidOutAgainWhenItsTextStyleOrWidthChanges) {
  tk::ViewTester tester;
  const QString text = "The quick brown fox jumps over the lazy dog";
  auto show = [&](const QString& t, double size, double width) {
    // Align loosens the root's constraints so that the box can take the given width, and the unset
    // height leaves the text to choose its own. Reusing the tester and the key lets a stale layout
    // show up.
    tester.pumpView(make<tk::Align>(tk::Alignment::topLeft(),
                                    make<tk::SizedBox>(width, std::nullopt,
                                                       makeKeyed<tk::Text>("t", t, tk::TextStyle{.size = size}))),
                    {400, 300});
    return tester.rectOf(tester.find(tk::Key("t"))).size();
  };
  const QSizeF wide = show(text, 13, 400);
  EXPECT_EQ(show(text, 13, 400), wide);
  const QSizeF narrow = show(text, 13, 100);
  EXPECT_GT(narrow.height(), wide.height()) << "a narrower box wraps";
  EXPECT_GT(show(text, 20, 100).height(), narrow.height()) << "a larger size takes more lines";
  EXPECT_LT(show("The", 20, 100).height(), narrow.height()) << "a shorter text takes fewer";
  // Back to the first inputs after three other layouts: the first size must return.
  EXPECT_EQ(show(text, 13, 400), wide);
}

TEST(TextLayoutTest, HeavierWeightAndLetterSpacingWidenText) {
  tk::ViewTester tester;
  const double regular = tk::measureText("Marovell", {.size = 14, .weight = 400}).width();
  EXPECT_GT(tk::measureText("Marovell", {.size = 14, .weight = 700}).width(), regular);
  // Eight letters at 1 extra each give about 8; the tolerance leaves room for rounding.
  EXPECT_NEAR(tk::measureText("Marovell", {.size = 14, .weight = 400, .letterSpacing = 1}).width(), regular + 8, 1.0);
}

}  // namespace
