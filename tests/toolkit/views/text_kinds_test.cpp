/*
 * Checks how text is measured, laid out and painted: digits in equal cells, single clipped lines,
 * runs of mixed style and children scaled down to fit. Most tests compute the expected geometry
 * with measureText, then pump a small tree and compare the rectangles or the painted pixels with
 * it. No pixel positions of glyphs are written down, so the expectations follow whatever face is
 * in use. Tests that need digits of unequal width skip themselves where the face has none.
 */
#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/text.h"
#include "toolkit/views/text_runs.h"

namespace tk {
namespace {

using V = std::vector<ViewPtr>;

// Puts the child at the root's origin at its own size, so root coordinates and image columns can
// be compared directly with measured widths.
ViewPtr topLeft(ViewPtr child) { return make<Align>(Alignment::topLeft(), std::move(child)); }

// The UI face's digits differ in width; other faces may not show the fault.
bool digitsDiffer(const TextStyle& style) {
  // Compares only 1 with 0. The style passed in must not ask for tabular figures, or the widths
  // would be equal by design and the callers would always skip.
  return measureText("1111", style).width() != measureText("0000", style).width();
}

// The columns of `image` (logical x) that hold any ink.
std::vector<int> inkColumns(const QImage& image) {
  std::vector<int> columns;
  // Columns go in the outer loop so the result is ascending, which lets callers take front() and
  // back() as the ink's left and right ends.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(x, y)) > 40) {
        columns.push_back(x);
        // One inked pixel is enough; going on would list the same column again and distort the
        // counts that callers compare.
        break;
      }
  return columns;
}

// ---- Tabular figures ----

TEST(TabularFiguresTest, FiguresOfOneShapeTakeOneWidth) {
  const TextStyle tabular{.size = 17, .weight = 600, .tabularFigures = true};
  // Letter spacing is added on top of the cells. Both strings of a pair have the same number of
  // characters, so it must not make their widths differ.
  const TextStyle spaced{.size = 13, .letterSpacing = 0.6, .tabularFigures = true};
  struct Case {
    QString a, b;
  };
  for (const TextStyle& style : {tabular, spaced}) {
    for (const Case& row : {Case{"11:11", "00:00"}, Case{"1", "8"}, Case{"09:59", "10:00"}, Case{"1.25x", "8.00x"},
                            Case{"-1:11", "-4:47"}, Case{"1:11:11", "0:00:00"}}) {
      SCOPED_TRACE((row.a + " / " + row.b).toStdString());
      EXPECT_DOUBLE_EQ(measureText(row.a, style).width(), measureText(row.b, style).width());
      // The laid-out Text agrees with the measure.
      ViewTester tester;
      // The row starts both texts at their own widths instead of stretching them, so the
      // rectangles show what layout chose.
      tester.pumpView(topLeft(make<Row>(V{makeKeyed<Text>("a", row.a, style), makeKeyed<Text>("b", row.b, style)},
                                        MainAxisAlignment::start, CrossAxisAlignment::start)),
                      {300, 40});
      EXPECT_DOUBLE_EQ(tester.rectOf(tester.find(Key("a"))).width(), tester.rectOf(tester.find(Key("b"))).width());
    }
  }
  // The face on its own would not do it, so the cells are what keeps the width.
  TextStyle proportional = tabular;
  proportional.tabularFigures = false;
  // The skip comes after the loop because the equal widths above must hold with any face; only the
  // contrast below needs digits that differ.
  if (!digitsDiffer(proportional)) GTEST_SKIP() << "the UI face's digits are already of one width";
  EXPECT_NE(measureText("11:11", proportional).width(), measureText("00:00", proportional).width());
}

TEST(TabularFiguresTest, DigitsArePaintedInTheCellsTheyAreMeasuredIn) {
  // "10" and "00": the second digit's cell starts at the same place, so
  // everything right of the first cell paints alike.
  const TextStyle style{.size = 40, .color = Qt::black, .tabularFigures = true};
  if (!digitsDiffer(TextStyle{.size = 40})) GTEST_SKIP() << "the UI face's digits are already of one width";
  const auto render = [&](const QString& text) {
    // A new tester for each string keeps the two images independent of each other.
    ViewTester tester;
    tester.pumpView(topLeft(make<Text>(text, style)), {200, 60});
    return tester.paint();
  };
  const QImage ten = render("10");
  const QImage zeros = render("00");
  const double cell = measureText("0", style).width();
  // Rounding the start up keeps pixels shared with the first cell out of the comparison. With a
  // cell of 22.4 the copy covers columns 23 to 44, and the second cell ends at 44.8.
  const QRect secondCell(int(std::ceil(cell)), 0, int(cell), 60);
  EXPECT_EQ(ten.copy(secondCell), zeros.copy(secondCell));
  // The narrow "1" sits in the middle of its cell, not at its left edge.
  const std::vector<int> one = inkColumns(ten.copy(QRect(0, 0, int(cell), 60)));
  ASSERT_FALSE(one.empty());
  // The + 1 counts the last column's full width: ink in columns 8 to 13 spans 8 to 14, so its
  // middle is 11. The tolerance leaves room for antialiasing and the glyph's own side bearings.
  EXPECT_NEAR((one.front() + one.back() + 1) / 2.0, cell / 2, 1.5);
}

TEST(TabularFiguresTest, LinesBreakByTheCellWidths) {
  const TextStyle style{.size = 20, .tabularFigures = true};
  if (!digitsDiffer(TextStyle{.size = 20})) GTEST_SKIP() << "the UI face's digits are already of one width";
  // Room for "0000 000" but not for "1111 1111" once each 1 takes a full cell.
  const double room = measureText("0000 000", style).width();
  // In cells the text is as wide as "0000 0000", one digit more than the room, so it must break at
  // the space. Breaking by the width of narrow 1s could leave it on one line.
  const TextLines lines = layoutText("1111 1111", style, room);
  ASSERT_EQ(lines.lines.size(), 2u);
  for (const auto& line : lines.lines) EXPECT_LE(line.width, room);
  // The space at the break does not count towards the line's width, only the four cells do.
  EXPECT_NEAR(lines.lines[0].width, measureText("0000", style).width(), 0.01);
}

// ---- A single clipped line ----

TEST(SingleLineTextTest, NeverWrapsAndIsClippedAtItsBox) {
  const TextStyle style{.size = 14, .color = Qt::black};
  const double lineHeight = measureText("A", style).height();
  struct Case {
    QString text;
    double boxWidth;
    TextAlign align;
    double expectedWidth;
  };
  const QString longLine = "A line much longer than the box it sits in";
  const double natural = measureText(longLine, style).width();
  // A long line takes the 60 of its box whichever way it is aligned, a line break is measured as a
  // space, and with 1000 of room the line keeps its natural width instead of filling the box.
  for (const Case& row : {Case{longLine, 60, TextAlign::left, 60}, Case{longLine, 60, TextAlign::right, 60},
                          Case{"Two\nlines", 300, TextAlign::left, measureText("Two lines", style).width()},
                          Case{longLine, 1000, TextAlign::left, natural}}) {
    SCOPED_TRACE(row.text.toStdString());
    ViewTester tester;
    // The minimum width of 0 matters: a fixed width would force the text's size and hide the
    // natural-width cases.
    tester.pumpView(topLeft(make<ConstrainedBox>(BoxConstraints{0, row.boxWidth, 0, kInfinity},
                                                 Text::singleLine(row.text, style, row.align, Key("line")))),
                    {1000, 40});
    const QRectF rect = tester.rectOf(tester.find(Key("line")));
    EXPECT_NEAR(rect.width(), row.expectedWidth, 0.01);
    EXPECT_DOUBLE_EQ(rect.height(), lineHeight);
    // The label is the text as given, with its line break, although the line is laid out with a
    // space there.
    EXPECT_TRUE(tester.hasSemanticsLabel(row.text));
    const std::vector<int> ink = inkColumns(tester.paint());
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.back(), rect.right());
    EXPECT_GE(ink.back(), rect.right() - 12);  // the line runs on to the edge
  }
  // The same text as a paragraph wraps in that box.
  EXPECT_GT(measureText(longLine, style, 60).height(), lineHeight);
}

TEST(SingleLineTextTest, RightAlignedOverflowShowsTheEndOfTheLine) {
  const TextStyle style{.size = 14, .color = Qt::black};
  const auto firstInk = [&](TextAlign align) {
    ViewTester tester;
    // The wide letters come first and the dots last, so the number of inked columns tells which
    // end of the line is in view.
    tester.pumpView(topLeft(make<SizedBox>(50.0, 20.0, Text::singleLine("WWWWWWWWWW............", style, align))), {100, 20});
    return inkColumns(tester.paint());
  };
  const std::vector<int> left = firstInk(TextAlign::left);
  const std::vector<int> right = firstInk(TextAlign::right);
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  // Left-aligned shows the wide letters across the box; right-aligned only
  // the dots at its end, with gaps between them.
  EXPECT_GT(left.size(), right.size());
  EXPECT_LE(right.back(), 50);
}

// ---- ScaleDownBox ----

// Runs side by side, each in its style; one accessibility text; the last
// run gives way when the line does not fit.
TEST(TextRunsTest, DrawsEachRunInItsStyleReadsAsOneTextAndCutsTheLastRun) {
  const TextStyle grey{.size = 14, .color = QColor(160, 160, 160)};
  TextStyle red = grey;
  red.color = QColor(230, 20, 20);
  red.weight = 600;
  const auto show = [](ViewTester& tester, double width, std::vector<TextRuns::Run> runs) {
    tester.pumpView(topLeft(make<ConstrainedBox>(BoxConstraints{0, width, 0, kInfinity},
                                                 make<TextRuns>(std::move(runs)))),
                    {400, 40});
  };
  ViewTester tester;
  show(tester, 400, {{"Paused", red}, {" · 1.2 of 4.0 MB", grey}});
  EXPECT_TRUE(tester.hasText("Paused · 1.2 of 4.0 MB"));
  EXPECT_TRUE(tester.hasSemanticsLabel("Paused · 1.2 of 4.0 MB"));
  EXPECT_FALSE(tester.hasSemanticsLabel("Paused")) << "read as one text";
  // The first run's ink is red, the second's grey, where each was laid.
  const QImage image = tester.paint(2.0);
  // The second run starts where the first one's measured width ends, so this is the border between
  // the two inks.
  const double split = measureText("Paused", red).width();
  int reds = 0, greys = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Faint edge pixels are left out, as their colour is too imprecise to tell red from grey.
      if (c.alpha() < 200) continue;
      // The image was painted at a ratio of 2, so pixel columns are halved to compare with logical
      // widths.
      const double at = x / 2.0;
      if (c.red() > 200 && c.green() < 60) {
        ++reds;
        EXPECT_LT(at, split + 1);
      } else if (std::abs(c.red() - c.green()) < 8 && c.red() > 120) {
        ++greys;
        EXPECT_GT(at, split - 1);
      }
    }
  }
  // The position checks run only for pixels that matched a colour. These counts keep the test from
  // passing when nothing was drawn in one of the styles.
  EXPECT_GT(reds, 20);
  EXPECT_GT(greys, 20);

  // Too narrow: the first run stays whole, the last one ends in an ellipsis.
  show(tester, split + 40, {{"Paused", red}, {" · 1.2 of 4.0 MB", grey}});
  std::vector<Element*> texts = tester.findAllOfType<Text>();
  ASSERT_EQ(texts.size(), 2u);
  // The first run keeps its measured width, which leaves at most 40 for the second.
  EXPECT_NEAR(tester.rectOf(texts[0]).width(), split, 0.5);
  EXPECT_LE(tester.rectOf(texts[1]).right(), split + 40 + 0.01);
  // Shortening affects only what is drawn; the text found is still the full one.
  EXPECT_TRUE(tester.hasText("Paused · 1.2 of 4.0 MB"));
}

TEST(ScaleDownBoxTest, ShrinksAChildThatDoesNotFitAndLeavesOneThatDoes) {
  struct Case {
    QSizeF box;  // the room the parent gives
    QSizeF child;
    Alignment alignment;
    QRectF expectedChild;  // in root coordinates
  };
  // The factor is the smallest of 1, box width / child width and box height / child height. For
  // 200x20 in 100x40 that is 0.5, giving 100x10; centring halves the spare 30 of height, so top is
  // 15. For 50x20 in 100x10 the height decides: 25x10, with left at (100 - 25) / 2 = 37.5. A child
  // that fits is only aligned, never enlarged.
  for (const Case& row : {
           Case{{100, 40}, {200, 20}, Alignment::center(), {0, 15, 100, 10}},
           Case{{100, 40}, {200, 20}, Alignment::topLeft(), {0, 0, 100, 10}},
           Case{{100, 40}, {50, 20}, Alignment::center(), {25, 10, 50, 20}},
           Case{{100, 10}, {50, 20}, Alignment::center(), {37.5, 0, 25, 10}},
           Case{{100, 40}, {100, 40}, Alignment::center(), {0, 0, 100, 40}},
       }) {
    SCOPED_TRACE(testing::Message() << row.child.width() << "x" << row.child.height() << " in " << row.box.width()
                                    << "x" << row.box.height());
    ViewTester tester;
    int taps = 0;
    auto child = makeKeyed<SizedBox>("child", row.child.width(), row.child.height(),
                                     make<GestureDetector>(make<ColoredBox>(QColor(Qt::red)), [&] { ++taps; }));
    tester.pumpView(topLeft(make<SizedBox>(row.box.width(), row.box.height(), make<ScaleDownBox>(child, row.alignment))),
                    {300, 300});
    const QRectF rect = tester.rectOf(tester.find(Key("child")));
    EXPECT_NEAR(rect.left(), row.expectedChild.left(), 1e-9);
    EXPECT_NEAR(rect.top(), row.expectedChild.top(), 1e-9);
    EXPECT_NEAR(rect.width(), row.expectedChild.width(), 1e-9);
    EXPECT_NEAR(rect.height(), row.expectedChild.height(), 1e-9);
    // The tap is given in root coordinates, so it reaches the detector only if hit testing follows
    // the same scaling and offset as the layout.
    tester.tap(rect.center());
    EXPECT_EQ(taps, 1);
  }
}

TEST(ScaleDownBoxTest, TakesItsChildsSizeWhereRoomIsUnbounded) {
  ViewTester tester;
  tester.pumpView(topLeft(make<Row>(V{makeKeyed<ScaleDownBox>("box", make<SizedBox>(400.0, 20.0))},
                                    MainAxisAlignment::start, CrossAxisAlignment::start)),
                  {600, 40});
  // With no width limit there is nothing to shrink to, so the box must take the child's 400 and
  // not an infinite or zero width.
  EXPECT_EQ(tester.rectOf(tester.find(Key("box"))), QRectF(0, 0, 400, 20));
}

TEST(ScaleDownBoxTest, AWideLineOfTextShrinksToTheWidthGiven) {
  const TextStyle style{.size = 14, .color = Qt::black};
  const QString text = "Humidity 40% · UV 3 · Wind 12 km/h";
  ViewTester tester;
  tester.pumpView(topLeft(make<SizedBox>(80.0, 30.0, make<ScaleDownBox>(makeKeyed<Text>("line", text, style)))),
                  {200, 40});
  const QRectF rect = tester.rectOf(tester.find(Key("line")));
  EXPECT_NEAR(rect.width(), 80, 1e-9);
  // One factor serves both axes, so the height has to shrink by the same share as the width,
  // although 30 of height was available.
  const double scale = 80 / measureText(text, style).width();
  EXPECT_NEAR(rect.height(), measureText(text, style).height() * scale, 1e-9);
  EXPECT_TRUE(inkColumns(tester.paint()).back() <= 80);
}

}  // namespace
}  // namespace tk
