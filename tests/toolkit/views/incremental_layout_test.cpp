// A frame lays out only what changed: these check that a change deep in the
// tree still reaches every box whose layout depends on it, and that the rest
// keeps its layout without running it again.
#include <gtest/gtest.h>

#include <QPainter>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "toolkit/views/image_probes.h"

namespace tk {
namespace {

using V = std::vector<ViewPtr>;

// A box of a fixed size that counts the times it runs its layout.
class CountedBox final : public SingleChildRenderObjectView {
 public:
  CountedBox(int* layouts, QSizeF size, Key key = {})
      : SingleChildRenderObjectView(nullptr, std::move(key)), layouts(layouts), size(size) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  int* layouts;
  QSizeF size;
};

class RenderCounted final : public RenderBox {
 public:
  int* layouts{nullptr};
  QSizeF wanted;

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    ++*layouts;
    return c.constrain(wanted);
  }
};

std::unique_ptr<RenderBox> CountedBox::createRenderBox() const { return std::make_unique<RenderCounted>(); }
void CountedBox::updateRenderBox(RenderBox& box) const {
  auto& counted = static_cast<RenderCounted&>(box);
  counted.layouts = layouts;
  counted.wanted = size;
}

// Builds whatever `make` gives for the current value, which the test sets.
class Switch final : public StatefulView {
 public:
  Switch(std::function<ViewPtr(int)> make, Key key) : StatefulView(std::move(key)), make(std::move(make)) {}
  std::unique_ptr<StateBase> createState() const override;
  std::function<ViewPtr(int)> make;
};

class SwitchState final : public State<Switch> {
 public:
  void set(int value) {
    setState([&] { value_ = value; });
  }
  ViewPtr build(BuildContext&) override { return view().make(value_); }

 private:
  int value_{0};
};

std::unique_ptr<StateBase> Switch::createState() const { return std::make_unique<SwitchState>(); }

ViewPtr switchOf(std::function<ViewPtr(int)> make) { return makeKeyed<Switch>("switch", std::move(make), Key("switch")); }

void flip(ViewTester& tester, int value) {
  auto* state = dynamic_cast<SwitchState*>(tester.find(Key("switch"))->state());
  ASSERT_TRUE(state);
  state->set(value);
  tester.pump();
}

ViewPtr probe(const char* key, double w, double h) { return makeKeyed<SizedBox>(key, w, h); }

// What changes below: the rebuilt state is deep inside parents whose views
// stay the same, and the probe moves only if they lay out again.
struct ReachCase {
  const char* name;
  std::function<ViewPtr(ViewPtr inner)> around;  // the unchanged parents, around the switch
  std::function<ViewPtr(int)> inner;             // what the switch builds for 0 and 1
  QRectF before, after;                          // the probe in a 200 x 100 root
};

void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class ChangeBelowAnUnchangedParent : public testing::TestWithParam<ReachCase> {};

TEST_P(ChangeBelowAnUnchangedParent, LaysTheParentOutAgain) {
  ViewTester tester;
  tester.pumpView(GetParam().around(switchOf(GetParam().inner)), {200, 100});
  EXPECT_EQ(tester.rectOf(tester.find(Key("p"))), GetParam().before);
  flip(tester, 1);
  EXPECT_EQ(tester.rectOf(tester.find(Key("p"))), GetParam().after);
  flip(tester, 0);
  EXPECT_EQ(tester.rectOf(tester.find(Key("p"))), GetParam().before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeBelowAnUnchangedParent,
    testing::Values(
        // A sibling after a child that grows moves along.
        ReachCase{"rowSiblingMoves",
                  [](ViewPtr inner) {
                    return make<Align>(Alignment::topLeft(), make<Row>(V{inner, probe("p", 10, 10)}, MainAxisAlignment::start,
                                                                       CrossAxisAlignment::start, MainAxisSize::min));
                  },
                  [](int v) { return make<SizedBox>(v ? 50.0 : 20.0, 10.0); }, {20, 0, 10, 10}, {50, 0, 10, 10}},
        // The child itself resizes within a box whose tight size stays: the
        // centring inside that box is done again.
        ReachCase{"centredInATightBox",
                  [](ViewPtr inner) {
                    return make<Align>(Alignment::topLeft(), make<SizedBox>(100.0, 50.0, make<Center>(inner)));
                  },
                  [](int v) { return probe("p", v ? 40 : 20, 10); }, {40, 20, 20, 10}, {30, 20, 40, 10}},
        // The change is several components and boxes down.
        ReachCase{"deepInsidePadding",
                  [](ViewPtr inner) {
                    return make<Align>(
                        Alignment::topLeft(),
                        make<Column>(V{make<Padding>(EdgeInsets::all(5), make<Builder>([inner](BuildContext&) { return inner; })),
                                       probe("p", 10, 10)},
                                     MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min));
                  },
                  [](int v) { return make<SizedBox>(10.0, v ? 30.0 : 10.0); }, {0, 20, 10, 10}, {0, 40, 10, 10}},
        // A child of another kind takes the place of the first, and back.
        ReachCase{"childReplaced",
                  [](ViewPtr inner) {
                    return make<Align>(Alignment::topLeft(), make<Row>(V{inner, probe("p", 10, 10)}, MainAxisAlignment::start,
                                                                       CrossAxisAlignment::start, MainAxisSize::min));
                  },
                  [](int v) {
                    return v ? ViewPtr(make<ColoredBox>(Qt::red, make<SizedBox>(30.0, 10.0))) : ViewPtr(SizedBox::shrink());
                  },
                  {0, 0, 10, 10}, {30, 0, 10, 10}},
        // A child that comes and goes in a list whose parent view is rebuilt.
        ReachCase{"childComesAndGoes",
                  [](ViewPtr inner) { return make<Align>(Alignment::topLeft(), inner); },
                  [](int v) {
                    V children{probe("p", 10, 10)};
                    if (v) children.insert(children.begin(), make<SizedBox>(30.0, 10.0));
                    return make<Row>(children, MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min);
                  },
                  {0, 0, 10, 10}, {30, 0, 10, 10}}),
    [](const testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

TEST(ChangeBelowAnUnchangedParentTest, ATextThatGrowsPushesItsSibling) {
  ViewTester tester;
  tester.pumpView(make<Align>(Alignment::topLeft(),
                              make<Row>(V{switchOf([](int v) {
                                            return makeKeyed<Text>("t", v ? "Two words" : "One", TextStyle{.size = 13});
                                          }),
                                          probe("p", 10, 10)},
                                        MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min)),
                  {200, 100});
  const double one = tester.rectOf(tester.find(Key("t"))).width();
  EXPECT_EQ(tester.rectOf(tester.find(Key("p"))).left(), one);
  flip(tester, 1);
  const double two = tester.rectOf(tester.find(Key("t"))).width();
  EXPECT_GT(two, one);
  EXPECT_EQ(tester.rectOf(tester.find(Key("p"))).left(), two);
}

// What a parent reads from the views between it and its children (the
// edges of a Positioned, the flex of an Expanded) reaches it when only those
// change, built by a state below the parent.
TEST(ParentDataChangeTest, ReachesTheParentThatReadsIt) {
  struct Case {
    const char* name;
    std::function<ViewPtr(int)> inner;  // built by the switch, inside a Stack or Row
    bool inStack;
    QRectF before, after;
  };
  const Case cases[] = {
      {"positioned",
       [](int v) {
         return make<Positioned>(Positioned::Edges{.left = v ? 50.0 : 10.0, .top = 5}, probe("p", 10, 10));
       },
       true, {10, 5, 10, 10}, {50, 5, 10, 10}},
      {"flex",
       [](int v) { return make<Expanded>(makeKeyed<SizedBox>("p", std::nullopt, 10.0), v ? 3 : 1); },
       false, {0, 45, 100, 10}, {0, 45, 150, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTester tester;
    ViewPtr inner = switchOf(c.inner);
    tester.pumpView(c.inStack ? ViewPtr(make<Stack>(V{SizedBox::expand(), inner}))
                              : ViewPtr(make<Row>(V{inner, make<Expanded>(SizedBox::shrink())})),
                    {200, 100});
    EXPECT_EQ(tester.rectOf(tester.find(Key("p"))), c.before);
    flip(tester, 1);
    EXPECT_EQ(tester.rectOf(tester.find(Key("p"))), c.after);
  }
}

TEST(LayoutSkipTest, AnUnchangedSubtreeKeepsItsLayoutWithoutRunningIt) {
  ViewTester tester;
  int steady = 0;
  int changing = 0;
  int underTight = 0;
  tester.pumpView(
      make<Column>(V{make<Row>(V{make<CountedBox>(&steady, QSizeF(20, 10)),
                                 switchOf([&changing](int v) { return make<CountedBox>(&changing, QSizeF(v ? 40 : 30, 10)); })}),
                     make<SizedBox>(50.0, 20.0, make<Center>(make<CountedBox>(&underTight, QSizeF(10, 10))))},
                   MainAxisAlignment::start, CrossAxisAlignment::start),
      {200, 100});
  ASSERT_EQ(steady, 1);
  ASSERT_EQ(underTight, 1);
  flip(tester, 1);
  EXPECT_EQ(changing, 2) << "the changed box lays out again";
  EXPECT_EQ(steady, 1) << "its sibling, given the same constraints, keeps its size";
  EXPECT_EQ(underTight, 1) << "a subtree away from the change is not visited";
  // A resize reaches every box whose constraints it changes.
  tester.setSize({300, 100});
  tester.pump();
  EXPECT_EQ(steady, 1) << "a row's children get unbounded widths whatever the root's";
  EXPECT_EQ(underTight, 1) << "the sized box gives its child the same constraints";
  tester.setSize({300, 150});
  tester.pump();
  EXPECT_EQ(changing, 2);
  // A frame that builds nothing lays out nothing.
  tester.pump(std::chrono::milliseconds(100));
  EXPECT_EQ(changing, 2);
}

// A Text kept between frames draws what it shows now: its string, style and
// width, at the ratio it is painted at. Each row changes one thing from the
// same first view and compares the kept Text with a fresh one.
TEST(TextRepaintTest, AKeptTextPaintsAsAFreshOne) {
  struct Case {
    const char* name;
    QString text;
    TextStyle style;
    double width;
    double ratio;
  };
  const TextStyle base{.size = 15, .color = Qt::black};
  const TextStyle tabular{.size = 15, .color = Qt::black, .tabularFigures = true};
  const auto withColor = [](TextStyle s, QColor c) {
    s.color = c;
    return s;
  };
  const auto withWeight = [](TextStyle s, int w) {
    s.weight = w;
    return s;
  };
  const Case first{"first", "00:12.97 Northbound", base, 300, 1};
  const Case cases[] = {
      {"string", "00:12.97 Southbound", base, 300, 1},
      {"size", "00:12.97 Northbound", TextStyle{.size = 19, .color = Qt::black}, 300, 1},
      {"weight", "00:12.97 Northbound", withWeight(base, 700), 300, 1},
      {"colour", "00:12.97 Northbound", withColor(base, Qt::red), 300, 1},
      {"width", "00:12.97 Northbound", base, 60, 1},
      {"ratio", "00:12.97 Northbound", base, 300, 2},
      {"tabular", "00:12.97 Northbound", tabular, 300, 1},
  };
  const auto view = [](const Case& c) {
    return make<Align>(Alignment::topLeft(),
                       make<SizedBox>(c.width, std::nullopt, makeKeyed<Text>("t", c.text, c.style, 2, true)));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTester kept;
    kept.pumpView(view(first), {320, 80});
    (void)kept.paint(first.ratio);
    kept.pumpView(view(c), {320, 80});
    ViewTester fresh;
    fresh.pumpView(view(c), {320, 80});
    EXPECT_EQ(kept.rectOf(kept.find(Key("t"))), fresh.rectOf(fresh.find(Key("t"))));
    EXPECT_EQ(kept.paint(c.ratio), fresh.paint(c.ratio));
  }
}

// The kept glyphs are the ones QPainter::drawText would shape and place.
TEST(TextRepaintTest, KeptGlyphsPaintAsDrawTextDoes) {
  for (const TextStyle& style : {TextStyle{.size = 13, .color = Qt::black},
                                 TextStyle{.size = 15, .weight = 700, .color = Qt::black, .letterSpacing = -0.2}}) {
    for (const double ratio : {1.0, 2.0}) {
      ViewTester tester;
      const QString text = "Audio Output: This Mac";
      tester.pumpView(make<Align>(Alignment::topLeft(), make<Padding>(EdgeInsets::only(0.3, 0.7), make<Text>(text, style))),
                      {240, 40});
      const QImage kept = tester.paint(ratio);
      QImage drawn = probes::blankLike(kept);
      QPainter painter(&drawn);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
      painter.setFont(style.font());
      painter.setPen(style.color);
      painter.drawText(QPointF(0.3, 0.7 + layoutText(text, style, kInfinity).lines.front().baseline), text);
      painter.end();
      EXPECT_EQ(kept, drawn) << "ratio " << ratio;
    }
  }
}

// A running figure changes digit by digit, keeping its width; when more than
// digits change (a new place, another character) it is laid out anew.
TEST(TextRepaintTest, TickingTabularDigitsPaintAndMeasureAsFreshOnes) {
  const TextStyle style{.size = 15, .color = Qt::black, .tabularFigures = true};
  const auto view = [&](const QString& text) {
    return make<Align>(Alignment::topLeft(), make<Row>(V{makeKeyed<Text>("t", text, style, 1), probe("p", 4, 4)},
                                                       MainAxisAlignment::start, CrossAxisAlignment::start,
                                                       MainAxisSize::min));
  };
  ViewTester kept;
  for (const QString text : {"00:12.97", "00:13.03", "00:19.99", "00:20.00", "9:59", "10:00", "10:0a", "10:00"}) {
    SCOPED_TRACE(text.toStdString());
    kept.pumpView(view(text), {200, 40});
    ViewTester fresh;
    fresh.pumpView(view(text), {200, 40});
    EXPECT_EQ(kept.rectOf(kept.find(Key("t"))), fresh.rectOf(fresh.find(Key("t"))));
    EXPECT_EQ(kept.rectOf(kept.find(Key("p"))), fresh.rectOf(fresh.find(Key("p"))));
    EXPECT_EQ(kept.paint(2), fresh.paint(2));
  }
}

}  // namespace
}  // namespace tk
