/*
 * Follows the shelf from host message to drawn card. Snapshots are parsed from maps or made by the
 * small builders below, then fed to the functions for texts, content memory, animation values and
 * the activity. The card tests mount that activity on a manual clock; showing a second snapshot
 * over the first is what starts a transition, so the order of show() calls matters. Durations are
 * checked from both sides by pumping to just before and just after the expected end, and
 * exitsDone_ counts how often the card reports that an exit is over.
 */
#include <gtest/gtest.h>

#include "channels/shelf_keys.h"
#include "tests/ui/activity_mount.h"
#include "tests/ui/channel_host_fixture.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/layout_views.h"
#include "ui/providers/files/shelf_activity.h"
#include "ui/providers/files/shelf_provider.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using tk::Value;

ShelfSnapshot read(const Value& v) {
  auto s = ShelfSnapshot::fromMessage(v);
  EXPECT_TRUE(s) << v.debugString();
  return s.value_or(ShelfSnapshot{});
}

ShelfSnapshot holding(const char* name, ShelfItemKind kind = ShelfItemKind::file) {
  ShelfSnapshot s;
  s.kind = kind;
  s.displayName = name;
  // Gives the "1.5 KB" the text tests expect: 1536 / 1024 = 1.5.
  s.sizeBytes = 1536;
  return s;
}

// Either count may be nullopt, which stands for progress the host did not report. Without a total
// there is no fraction to draw.
ShelfSnapshot copying(const char* name, std::optional<std::int64_t> copied, std::optional<std::int64_t> total) {
  ShelfSnapshot s;
  s.isCopying = true;
  s.displayName = name;
  s.copiedBytes = copied;
  s.totalBytes = total;
  return s;
}

ShelfSnapshot empty(std::optional<ShelfEmptyReason> reason) {
  ShelfSnapshot s;
  s.isEmpty = true;
  s.emptyReason = reason;
  return s;
}

TEST(ShelfSnapshot, ReadsTheThreeStates) {
  // A total of 0 must give no fraction, because 50 / 0 has no meaning as progress.
  ShelfSnapshot copy = read(tk::mapOf({{"state", "copying"}, {"displayName", "a.mov"}, {"copiedBytes", 50}, {"totalBytes", 0}}));
  EXPECT_TRUE(copy.isCopying);
  EXPECT_EQ(copy.displayName, "a.mov");
  EXPECT_EQ(copy.copyFraction(), std::nullopt);
  EXPECT_EQ(read(tk::mapOf({{"state", "copying"}, {"displayName", "a"}, {"copiedBytes", 30}, {"totalBytes", 120}})).copyFraction(), 0.25);
  // More bytes copied than announced, 300 of 120, would be 2.5; the fraction is capped at 1.0 so
  // that a bar cannot overrun.
  EXPECT_EQ(read(tk::mapOf({{"state", "copying"}, {"displayName", "a"}, {"copiedBytes", 300}, {"totalBytes", 120}})).copyFraction(), 1.0);

  // Two kinds of leniency meet here: a thumbnail that is not bytes is left out, and a fractional
  // size is cut from 2048.5 to 2048. A size given as text is not forgiven and drops the message,
  // as the malformed cases show.
  ShelfSnapshot held = read(tk::mapOf({{"state", "holding"},
                                       {"kind", "folder"},
                                       {"displayName", "Photos"},
                                       {"thumbnailPng", "not bytes"},
                                       {"sizeBytes", 2048.5},
                                       {"itemCount", 1},
                                       {"kindDescription", "Folder"},
                                       {"isDragging", true}}));
  EXPECT_EQ(held.kind, ShelfItemKind::folder);
  EXPECT_FALSE(held.thumbnailPng);
  EXPECT_EQ(held.sizeBytes, 2048);
  EXPECT_EQ(held.itemCount, 1);
  EXPECT_TRUE(held.isDragging);
  EXPECT_FALSE(held.pendingDelete || held.isEmpty || held.isCopying);

  // An unknown or null reason still empties the shelf, just without a reason. A reason that is not
  // text at all, such as 2, drops the message instead.
  const std::pair<Value, std::optional<ShelfEmptyReason>> reasons[] = {
      {Value("draggedOut"), ShelfEmptyReason::draggedOut},
      {Value("deleted"), ShelfEmptyReason::deleted},
      {Value("lost"), std::nullopt},
      {Value(), std::nullopt},
  };
  for (const auto& [reason, expected] : reasons) {
    ShelfSnapshot e = read(tk::mapOf({{"state", "empty"}, {"reason", reason}}));
    EXPECT_TRUE(e.isEmpty);
    EXPECT_EQ(e.emptyReason, expected) << reason.debugString();
  }
}

TEST(ShelfSnapshot, DropsMalformedMessages) {
  // The state is required, a copy needs a displayName and a held item needs a known kind. Optional
  // fields may be absent, but when present they must have the right kind, and 1e30 is refused
  // because it fits no 64-bit integer.
  const Value cases[] = {
      Value("holding"),
      tk::mapOf({{"displayName", "a"}}),
      tk::mapOf({{"state", 1}}),
      tk::mapOf({{"state", "copying"}}),
      tk::mapOf({{"state", "copying"}, {"displayName", 3}}),
      tk::mapOf({{"state", "copying"}, {"displayName", "a"}, {"totalBytes", "many"}}),
      tk::mapOf({{"state", "holding"}, {"kind", "image"}, {"displayName", "a"}}),
      tk::mapOf({{"state", "holding"}, {"displayName", "a"}}),
      tk::mapOf({{"state", "holding"}, {"kind", "file"}, {"displayName", "a"}, {"sizeBytes", "big"}}),
      tk::mapOf({{"state", "holding"}, {"kind", "file"}, {"displayName", "a"}, {"wordCount", 1e30}}),
      tk::mapOf({{"state", "holding"}, {"kind", "file"}, {"displayName", "a"}, {"isDragging", 1}}),
      tk::mapOf({{"state", "empty"}, {"reason", 2}}),
  };
  for (const Value& v : cases) EXPECT_FALSE(ShelfSnapshot::fromMessage(v)) << v.debugString();
}

TEST(ShelfTexts, DetailLinesAndChipLabels) {
  ShelfSnapshot text = holding("hello", ShelfItemKind::text);
  text.wordCount = 1;
  EXPECT_EQ(shelfDetailLine(text), "Text Snippet · 1 word");
  text.wordCount = 12;
  EXPECT_EQ(shelfDetailLine(text), "Text Snippet · 12 words");
  // Without a word count the separator goes too, so the line does not end in a dangling dot.
  text.wordCount.reset();
  EXPECT_EQ(shelfDetailLine(text), "Text Snippet");
  EXPECT_EQ(shelfChipLabel(text), "Text");

  ShelfSnapshot file = holding("a.pdf");
  EXPECT_EQ(shelfDetailLine(file), "File · 1.5 KB");
  // The host's description takes the place of the generic "File"; the size stays behind it.
  file.kindDescription = "PDF document";
  EXPECT_EQ(shelfDetailLine(file), "PDF document · 1.5 KB");
  EXPECT_EQ(shelfChipLabel(file), "Drag out");

  ShelfSnapshot folder = holding("Photos", ShelfItemKind::folder);
  folder.sizeBytes.reset();
  EXPECT_EQ(shelfDetailLine(folder), "Folder");
  EXPECT_EQ(shelfChipLabel(folder), "Drag out");
  folder.itemCount = 1;
  EXPECT_EQ(shelfChipLabel(folder), "1 item");
  // Zero is a known count and reads "0 items", while a missing count falls back to "Drag out". The
  // code must therefore test whether the optional is set, not whether its number is nonzero.
  folder.itemCount = 0;
  EXPECT_EQ(shelfChipLabel(folder), "0 items");
}

TEST(ShelfMemory, FollowsEachChangeOfSnapshot) {
  ShelfSnapshot a = holding("A");
  ShelfSnapshot b = holding("B");
  ShelfSnapshot aDragging = a;
  aDragging.isDragging = true;
  // What a finished copy leaves behind: a full bar, 100 of 100, even though the last snapshot
  // before the end said 40 of 100.
  ShelfSnapshot frozen = copying("A", 100, 100);
  struct Case {
    const char* name;
    ShelfSnapshot old, next;
    ShelfContentMemory before, expected;
  };
  const ShelfContentMemory arriving{.arrival = true};
  // Expected memory lists the content first, then the frozen copy, then the item being replaced
  // and the flag raised with it. Identity is name plus kind: "A" as a folder replaces "A" as a
  // file, but "A" being dragged is still the same item and starts no replacement. An emptied shelf
  // keeps its last content, which gives the exit animation something to draw.
  const Case cases[] = {
      {"copy with a fraction ends", copying("A", 40, 100), a, arriving, {a, frozen, std::nullopt, false}},
      {"copy without a total ends", copying("A", 40, std::nullopt), a, arriving, {a, std::nullopt, std::nullopt, false}},
      {"copy goes on", copying("A", 40, 100), copying("A", 60, 100), {}, {copying("A", 60, 100)}},
      {"a new item replaces", a, b, {}, {b, std::nullopt, a, true}},
      {"a new kind replaces", a, holding("A", ShelfItemKind::folder), {}, {holding("A", ShelfItemKind::folder), std::nullopt, a, true}},
      {"the same item is dragged", a, aDragging, {}, {aDragging}},
      {"a held item starts a copy", a, copying("B", 0, 10), {}, {copying("B", 0, 10)}},
      {"the shelf empties", a, empty(ShelfEmptyReason::draggedOut), {a}, {a}},
      {"an item after an empty shelf", empty(std::nullopt), b, {}, {b}},
  };
  for (const Case& c : cases) EXPECT_EQ(updatedShelfMemory(c.old, c.next, c.before), c.expected) << c.name;
}

TEST(ShelfMemory, TheReplaceGlowPulsesOnce) {
  // The glow waits 50 ms, peaks at 170 ms and is gone at 290 ms, 120 ms up and 120 ms down. The
  // end is compared with a tolerance since a computed curve may leave a tiny rounding residue.
  EXPECT_DOUBLE_EQ(shelfReplaceGlow(0), 0);
  EXPECT_DOUBLE_EQ(shelfReplaceGlow(50), 0);
  EXPECT_DOUBLE_EQ(shelfReplaceGlow(170), 1);
  EXPECT_NEAR(shelfReplaceGlow(290), 0, 1e-12);
  EXPECT_LT(shelfReplaceGlow(120), 1);
}

TEST(ShelfMemory, TheDeleteCardOpensItsLidLateAndShutsItFirst) {
  EXPECT_EQ(ShelfDeleteLook::entering(0).outline, 0);
  // The lid is still shut at 70 ms and has begun to move by 100 ms, so the card is on its way in
  // before the lid opens. By 310 ms all five values have reached 1.
  EXPECT_EQ(ShelfDeleteLook::entering(70).lid, 0);
  EXPECT_GT(ShelfDeleteLook::entering(100).lid, 0);
  const ShelfDeleteLook in = ShelfDeleteLook::entering(310);
  EXPECT_DOUBLE_EQ(in.outline, 1);
  EXPECT_DOUBLE_EQ(in.content, 1);
  EXPECT_DOUBLE_EQ(in.scale, 1);
  EXPECT_DOUBLE_EQ(in.lid, 1);
  EXPECT_DOUBLE_EQ(in.warning, 1);

  // The way out runs in the other order: the lid is still partly open at 45 ms and shut by 90 ms.
  // The content holds at 1 through 40 ms and ends at 0 by 260 ms, shrunk to 0.88.
  EXPECT_GT(ShelfDeleteLook::deleted(45).lid, 0);
  EXPECT_EQ(ShelfDeleteLook::deleted(90).lid, 0) << "shut within 90 ms";
  EXPECT_EQ(ShelfDeleteLook::deleted(40).content, 1) << "the card holds until the lid is nearly shut";
  const ShelfDeleteLook gone = ShelfDeleteLook::deleted(260);
  EXPECT_EQ(gone.content, 0);
  EXPECT_DOUBLE_EQ(gone.scale, 0.88);
}

TEST(ShelfActivity, PriorityFollowsWhatTheShelfIsDoing) {
  ShelfSnapshot dragging = holding("A");
  dragging.isDragging = true;
  ShelfSnapshot deleting = holding("A");
  deleting.pendingDelete = true;
  // An item at rest has the plain shelf priority. A copy, a drag, a pending deletion and an exit
  // still being shown use shelfActive.
  const std::pair<ShelfSnapshot, ActivityPriority> cases[] = {
      {holding("A"), ActivityPriority::shelf},         {copying("A", 1, 2), ActivityPriority::shelfActive},
      {dragging, ActivityPriority::shelfActive},       {deleting, ActivityPriority::shelfActive},
      {empty(ShelfEmptyReason::deleted), ActivityPriority::shelfActive},
  };
  for (const auto& [snapshot, priority] : cases) {
    const Activity a = buildShelfActivity(snapshot, {});
    EXPECT_EQ(a.id, "shelf");
    EXPECT_EQ(a.priority, priority);
    // No lifetime is set, so no timer ends the activity; the end is reported through the callback
    // passed as second argument, which the card tests count.
    EXPECT_FALSE(a.lifetime);
    EXPECT_TRUE(a.expandable && a.showsHoldCue);
  }
}

// Along the outline's straight top edge, dashes are 5 pt long with 4 pt
// gaps: the caps add nothing to a dash.
TEST(ShelfDashedOutlineTest, DashesAreFivePointsLongEveryNine) {
  tk::ViewTester tester;
  tester.pumpView(shelfDashedOutline(0, 1), {200, 80});
  // Painted at two pixels per point, so each pixel scanned below stands for 0.5 pt.
  const QImage image = tester.paint(2.0);
  // The stroke's centre line is 4.2 pt in; the corners (radius 19.8) end
  // the straight part 24 pt from either side.
  const int y = static_cast<int>(4.2 * 2);
  std::vector<std::pair<bool, double>> runs;  // lit or not, length in points
  for (int x = 24 * 2; x < 176 * 2; ++x) {
    // Faint edge pixels count as gap. A run can therefore be a pixel off, which is why lengths are
    // compared within 0.6 pt, just over one pixel.
    const bool lit = image.pixelColor(x, y).alpha() > 48;
    if (runs.empty() || runs.back().first != lit) runs.push_back({lit, 0});
    runs.back().second += 0.5;
  }
  // An unpainted strip would form a single run and the loop below would check nothing, so a
  // minimum number of runs is demanded first.
  ASSERT_GT(runs.size(), 8u);
  int dashes = 0;
  // The first and last runs are cut by the corners.
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    if (runs[i].first) ++dashes;
    EXPECT_NEAR(runs[i].second, runs[i].first ? 5.0 : 4.0, 0.6) << (runs[i].first ? "dash " : "gap ") << i;
  }
  // The scanned stretch is 176 - 24 = 152 pt, and 152 / 9 is almost 17 periods, so 14 whole dashes
  // leave room for those cut at the ends.
  EXPECT_GE(dashes, 14);
}

// The card on the manual clock, with the shelf's control channel answered.
class ShelfCardTest : public ::testing::Test {
 protected:
  ShelfCardTest() : tester_(scheduler_), bus_(scheduler_), control_(bus_.host(), std::string(shelf::kControlChannel)) {
    // The card sends its calls through this global messenger. It is reset in the destructor,
    // because bus_ does not outlive the test.
    setUiMessenger(&bus_.ui());
    control_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      calls_.push_back(call.method);
      result.success();
    });
  }
  ~ShelfCardTest() override {
    control_.setMethodCallHandler(nullptr);
    setUiMessenger(nullptr);
  }

  // Mounts the card or updates the one already there. The callback is counted, not just noted, so
  // that a second report of the same exit shows up as a failure.
  void show(const ShelfSnapshot& s, bool expanded = true) {
    pumpActivity(tester_, buildShelfActivity(s, [this] { ++exitsDone_; }), expanded);
  }

  // The card is found by its spoken label, which is there from early in the entrance until the
  // exit is done, whatever its opacity.
  bool deleteCardShown() const { return tester_.hasSemanticsLabel("Release to delete this item from the Shelf."); }

  // Members are built in this order: the tester and the bus take the scheduler, and the channel
  // takes the bus, so the scheduler has to stay first.
  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
  tk::MessageBus bus_;
  tk::MethodChannel control_;
  std::vector<std::string> calls_;
  int exitsDone_{0};
};

TEST_F(ShelfCardTest, ShowsACopyAndAHeldItem) {
  // With a total of 0 the card shows neither byte counts nor a percentage. With 50 of 100 the text
  // gains both numbers and the label says 50 percent.
  show(copying("a.mov", 50, 0));
  EXPECT_TRUE(tester_.hasText("Copying a.mov\u2026"));
  EXPECT_TRUE(tester_.hasText("Copying to Shelf"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Copying a.mov to the Shelf."));
  show(copying("a.mov", 50, 100));
  EXPECT_TRUE(tester_.hasText("Copying to Shelf · 50 B of 100 B"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Copying a.mov to the Shelf, 50 percent."));

  ShelfSnapshot file = holding("a.pdf");
  file.kindDescription = "PDF document";
  show(file);
  EXPECT_TRUE(tester_.pumpAndSettle()) << "a held item draws no frames once it has arrived";
  EXPECT_TRUE(tester_.hasText("a.pdf"));
  EXPECT_TRUE(tester_.hasText("PDF document · 1.5 KB"));
  EXPECT_TRUE(tester_.hasText("Drag to copy or open"));
  EXPECT_TRUE(tester_.hasText("Drag out"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("File on the Shelf: a.pdf. 1.5 KB. Drag to move it off the Shelf."));
  EXPECT_EQ(shownIconNames(tester_), (std::vector<QString>{"insert_drive_file", "drag_indicator"}));

  // Collapsed, the label is reduced to kind and name, without the size or the hint to drag.
  show(file, false);
  EXPECT_TRUE(tester_.hasSemanticsLabel("File on the Shelf: a.pdf."));
}

TEST_F(ShelfCardTest, APanOnTheHeldItemStartsOneDragOutAndNoneWhileDragging) {
  show(holding("a.pdf"));
  tester_.pumpAndSettle();
  tester_.drag({120, 60}, {40, 10});
  tester_.pumpAndSettle();
  // The gesture only queues the channel call; running the scheduler lets it reach the handler that
  // records it.
  scheduler_.runPending();
  EXPECT_EQ(calls_, (std::vector<std::string>{"startDragOut"}));

  ShelfSnapshot dragging = holding("a.pdf");
  dragging.isDragging = true;
  show(dragging);
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasText("Dragging out\u2026"));
  tester_.drag({120, 60}, {40, 10});
  tester_.pumpAndSettle();
  scheduler_.runPending();
  // The one entry is the call from the first pan, so the pan made during the drag added none.
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(ShelfCardTest, TheDeleteCardComesInOver310MsAndLeavesOver160Ms) {
  show(holding("a.pdf"));
  tester_.pumpAndSettle();
  EXPECT_FALSE(deleteCardShown());
  ShelfSnapshot deleting = holding("a.pdf");
  deleting.pendingDelete = true;
  show(deleting);
  tester_.pump(tk::milliseconds(100));
  EXPECT_TRUE(deleteCardShown());
  EXPECT_TRUE(tester_.hasScheduledFrame());
  // 100 + 220 = 320 ms, just past the 310 ms entrance. No frame may be pending after it, or an
  // idle card would keep drawing.
  tester_.pump(tk::milliseconds(220));
  EXPECT_FALSE(tester_.hasScheduledFrame()) << "in at 310 ms";

  // The same item without pendingDelete means that the user moved away again, so the card leaves
  // while the item stays. It is still there at 140 ms and gone at 170 ms.
  show(holding("a.pdf"));
  tester_.pump(tk::milliseconds(140));
  EXPECT_TRUE(deleteCardShown());
  tester_.pump(tk::milliseconds(30));
  EXPECT_FALSE(deleteCardShown()) << "out by 160 ms";
}

TEST_F(ShelfCardTest, ADraggedOutExitShowsItsCheckAndEndsOnceAt470Ms) {
  ShelfSnapshot dragging = holding("a.pdf");
  dragging.isDragging = true;
  show(dragging);
  tester_.pumpAndSettle();
  show(empty(ShelfEmptyReason::draggedOut));
  const tk::MonoTime start = scheduler_.monotonicNow();
  // Samples one pixel where the check badge is drawn. Loose bounds on green and red allow for
  // blending while the badge fades in.
  auto greenAtTheBadge = [this] {
    const QColor c = tester_.colorAt(tester_.paint(), {180, 56});
    return c.green() > 150 && c.red() < 120;
  };
  tester_.pump(tk::milliseconds(20));
  EXPECT_FALSE(greenAtTheBadge()) << "before its 30 ms delay";
  tester_.pump(tk::milliseconds(180));
  EXPECT_TRUE(greenAtTheBadge());
  // 20 + 180 + 260 = 460 ms, 10 ms before the end, so the callback must not have run yet. Settling
  // may then take the clock to 490 ms at most.
  tester_.pump(tk::milliseconds(260));
  EXPECT_EQ(exitsDone_, 0);
  tester_.pumpAndSettle();
  EXPECT_EQ(exitsDone_, 1);
  EXPECT_LE(scheduler_.monotonicNow() - start, tk::milliseconds(490));
  // A repeat of the same empty snapshot must not replay the exit or report its end again.
  show(empty(ShelfEmptyReason::draggedOut));
  tester_.pumpAndSettle();
  EXPECT_EQ(exitsDone_, 1);
}

TEST_F(ShelfCardTest, DeletedExitsEndAfter260Ms) {
  ShelfSnapshot deleting = holding("a.pdf");
  deleting.pendingDelete = true;
  // The exit can start from the open delete card or from a plain held item. Both take the same
  // time, but the delete card is drawn only where it was already open.
  for (const ShelfSnapshot& last : {deleting, holding("a.pdf")}) {
    exitsDone_ = 0;
    // Unmounts the previous card; otherwise the second round would begin from the empty state the
    // first one ended in.
    tester_.pumpView(tk::SizedBox::shrink());
    show(last);
    tester_.pumpAndSettle();
    show(empty(ShelfEmptyReason::deleted));
    EXPECT_EQ(deleteCardShown(), last.pendingDelete);
    tester_.pump(tk::milliseconds(250));
    EXPECT_EQ(exitsDone_, 0);
    tester_.pump(tk::milliseconds(30));
    EXPECT_EQ(exitsDone_, 1);
  }
}

TEST_F(ShelfCardTest, AFreshViewWithAnExitToShowEndsTheActivityOnce) {
  // No item was held before, so there is nothing to animate out. The end must still be reported,
  // or the activity, which has no lifetime, would stay up.
  show(empty(ShelfEmptyReason::draggedOut));
  tester_.pump();
  EXPECT_EQ(exitsDone_, 1);
  tester_.pumpAndSettle();
  EXPECT_EQ(exitsDone_, 1);
  EXPECT_TRUE(tester_.findAllOfType<tk::Text>().empty());
}

TEST_F(ShelfCardTest, AnItemArrivingDuringThePillsExpansionShowsAtOnce) {
  // Compares the first painted frame with the settled one. They are equal when the item skips its
  // arrival animation and differ when it plays.
  auto paintedAtOnce = [this](bool expanding) {
    auto expansion = tk::AnimationController::create(tk::milliseconds(340));
    expansion->setValue(1.0);
    if (expanding) expansion->forward(0.5);
    const Activity a = buildShelfActivity(holding("a.pdf"), {});
    tester_.pumpView(tk::SizedBox::shrink());
    tester_.pumpView(tk::make<OrbelExpansion>(expansion, tk::make<tk::Builder>([a](tk::BuildContext& c) {
                                                return a.collapsedBuilder(c, LifecycleState::collapsed);
                                              })),
                     kPillContentSize);
    const QImage first = tester_.paint();
    // The expansion is brought to rest at 1.0 before the second paint, so that it does not keep
    // frames coming while the card settles.
    expansion->stop();
    expansion->setValue(1.0);
    tester_.pumpAndSettle();
    const bool same = first == tester_.paint();
    expansion->dispose();
    return same;
  };
  EXPECT_TRUE(paintedAtOnce(true));
  // The counter-case: with the pill at rest the arrival does animate, which shows that the
  // comparison can tell the two apart.
  EXPECT_FALSE(paintedAtOnce(false));
}

TEST_F(ShelfCardTest, ANewItemShowsTheOldOneLeavingUntilTheOverlayEnds) {
  show(holding("A.txt"));
  tester_.pumpAndSettle();
  show(holding("B.txt"));
  // One short frame into the replacement both names are present, the old item in an overlay above
  // the new one. Once that overlay ends, the old text must leave the tree.
  tester_.pump(tk::milliseconds(16));
  EXPECT_TRUE(tester_.hasText("A.txt"));
  EXPECT_TRUE(tester_.hasText("B.txt"));
  tester_.pumpAndSettle();
  EXPECT_FALSE(tester_.hasText("A.txt"));
  EXPECT_TRUE(tester_.hasText("B.txt"));
}

}  // namespace
}  // namespace ui
