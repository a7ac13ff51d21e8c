/*
 * Checks the lap arithmetic and then the clock card for timers and stopwatches, from snapshot to
 * screen and from button to host. A test makes a snapshot stamped with the manual scheduler's
 * time, show() mounts it, and pumping the tester moves that same clock on. A tap runs a card
 * callback, sends a method call over the message bus to the fixture's handler, and gets the answer
 * that reply_ chooses. Callbacks and host calls write to one log, so their order can be compared.
 * settle() must follow a tap before its reply can be checked.
 */
#include "ui/providers/clock/clock_awareness_activity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "channels/clock_keys.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "ui/activity_mount.h"
#include "ui/providers/clock/clock_stopwatch_card.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const char* kFailureNote = "Can't Reach Clock Right Now... Switch to Desktop";

TEST(LapRows, MarkFastestAndSlowestOnlyWhereTheyDiffer) {
  using R = LapRank;
  auto s = [](int n) { return tk::Duration(seconds(n)); };
  struct Case {
    const char* name;
    std::vector<tk::Duration> laps;
    tk::Duration elapsed;
    // Each row holds the lap number, its own time, the running total at its end, and its mark.
    std::vector<LapRow> rows;
  };
  // The expected rows are at most the last two finished laps plus the running one. Marks are
  // worked out over all finished laps, so with six laps the fastest, lap 1, is out of view and no
  // row carries that mark. The running lap is never ranked: after 10 and 12 its 3 s is the
  // shortest, yet unmarked. Its time is elapsed minus the laps' sum, 25 - 22 = 3, and is held at
  // zero when elapsed is the smaller, as with 20 against 22.
  const Case cases[] = {
      {"no laps", {}, s(5), {{1, s(5), s(5), R::none}}},
      {"one lap", {s(10)}, s(15), {{1, s(10), s(10), R::none}, {2, s(5), s(15), R::none}}},
      {"10 and 12", {s(10), s(12)}, s(25),
       {{1, s(10), s(10), R::fastest}, {2, s(12), s(22), R::slowest}, {3, s(3), s(25), R::none}}},
      {"10 and 10", {s(10), s(10)}, s(21),
       {{1, s(10), s(10), R::none}, {2, s(10), s(20), R::none}, {3, s(1), s(21), R::none}}},
      {"10, 12 and 10", {s(10), s(12), s(10)}, s(33),
       {{2, s(12), s(22), R::slowest}, {3, s(10), s(32), R::fastest}, {4, s(1), s(33), R::none}}},
      {"six laps", {s(1), s(2), s(3), s(4), s(5), s(6)}, s(22),
       {{5, s(5), s(15), R::none}, {6, s(6), s(21), R::slowest}, {7, s(1), s(22), R::none}}},
      {"elapsed below the laps' sum", {s(10), s(12)}, s(20),
       {{1, s(10), s(10), R::fastest}, {2, s(12), s(22), R::slowest}, {3, s(0), s(20), R::none}}},
  };
  for (const Case& c : cases) EXPECT_EQ(buildLapRows(c.laps, c.elapsed), c.rows) << c.name;
}

TEST(LapRows, HugeTimesHoldAtTheEndOfTheRange) {
  // Ten ticks below the maximum, so adding two of these would overflow. The sum has to stop at the
  // maximum, and elapsed minus that sum is then negative and becomes zero.
  const tk::Duration huge = tk::Duration::max() - tk::Duration(10);
  const std::vector<LapRow> rows = buildLapRows({huge, huge}, huge);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].cumulative, tk::Duration::max());
  EXPECT_EQ(rows[2].lapTime, tk::Duration::zero());
  // The opposite end: two huge negative laps sum to the bottom of the range, and subtracting that
  // from a huge elapsed time has to stop at the maximum instead of wrapping round.
  const std::vector<LapRow> negative = buildLapRows({-huge, -huge}, huge);
  EXPECT_EQ(negative.back().lapTime, tk::Duration::max());
  // The hour added since the snapshot goes past the ten ticks left, so the elapsed time is held as
  // well.
  const ClockRunningStopwatch ancient{huge, {}, tk::WallTime{}};
  EXPECT_EQ(ancient.currentElapsed(tk::WallTime{} + std::chrono::hours(1)), tk::Duration::max());
}

// The clock card against a host end of the control channel on the same clock.
class ClockCardTest : public ::testing::Test {
 protected:
  // The tester and the bus share one scheduler, so channel replies, note timeouts and frames all
  // follow the time the test sets.
  ClockCardTest() : tester_(scheduler_), bus_(scheduler_), control_(bus_.host(), std::string(clock::kControlChannel)) {
    setUiMessenger(&bus_.ui());
    // The method is logged before it is answered, and reply_ is read on each call, so a test can
    // change the answer between two taps.
    control_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      log_.push_back(call.method);
      reply_(result);
    });
  }
  ~ClockCardTest() override {
    // The handler captures this and the messenger pointer leads into bus_, so both are cleared
    // here, before the members are destroyed.
    control_.setMethodCallHandler(nullptr);
    setUiMessenger(nullptr);
  }

  // The id comes from the title, so timers made with the same title in two snapshots count as the
  // same timer. The remaining time holds as of the scheduler's present moment.
  ClockRunningTimer timer(const char* title, int remainingSeconds, int durationSeconds = 300) {
    return ClockRunningTimer{std::string("id-") + title, seconds(remainingSeconds), title, seconds(durationSeconds),
                             scheduler_.now()};
  }
  ClockAwarenessSnapshot timers(std::vector<ClockRunningTimer> list, bool ringing = false) {
    ClockAwarenessSnapshot snapshot;
    snapshot.timers = std::move(list);
    snapshot.isRinging = ringing;
    return snapshot;
  }
  ClockAwarenessSnapshot stopwatch(std::vector<tk::Duration> laps, tk::Duration elapsed) {
    ClockAwarenessSnapshot snapshot;
    snapshot.stopwatch = ClockRunningStopwatch{elapsed, std::move(laps), scheduler_.now()};
    return snapshot;
  }

  // The 7 is the generation that ends up in the activity's id.
  Activity activity(const ClockAwarenessSnapshot& snapshot, ClockAwarenessView view = ClockAwarenessView::timer) {
    return buildClockAwarenessActivity(
        snapshot, view, 7, [this] { log_.push_back("onCancel"); }, [this] { log_.push_back("onPause"); },
        [this] { log_.push_back("onResume"); });
  }
  // Showing a second snapshot in the same test updates the mounted card and does not start afresh,
  // which the tests on paused cards depend on.
  void show(const ClockAwarenessSnapshot& snapshot, bool expanded,
            ClockAwarenessView view = ClockAwarenessView::timer) {
    pumpActivity(tester_, activity(snapshot, view), expanded);
  }

  // Lets the channel answer and the card react.
  void settle() {
    // Pending channel work runs first so that the frame pumped next already reflects the reply.
    scheduler_.runPending();
    tester_.pump();
  }
  void tapText(const QString& text) {
    auto found = tester_.findAll([&text](const tk::Element& e) {
      const auto* view = dynamic_cast<const tk::Text*>(e.view().get());
      return view && view->text == text;
    });
    // A failed assertion here leaves just this helper, and the calling test carries on.
    ASSERT_FALSE(found.empty()) << text.toStdString();
    tester_.tap(found.front());
    settle();
  }
  std::vector<tk::Element*> textElements(const QString& text) const {
    return tester_.findAll([&text](const tk::Element& e) {
      const auto* view = dynamic_cast<const tk::Text*>(e.view().get());
      return view && view->text == text;
    });
  }
  // Gives the first match, or null when the text is not shown. The pointer belongs to the mounted
  // tree, so read it before the next show() or pump().
  const tk::Text* textView(const QString& text) const {
    auto found = tester_.findAll([&text](const tk::Element& e) {
      const auto* view = dynamic_cast<const tk::Text*>(e.view().get());
      return view && view->text == text;
    });
    return found.empty() ? nullptr : static_cast<const tk::Text*>(found.front()->view().get());
  }

  // The order of these members matters: the tester and the bus are built on the scheduler, and the
  // channel on the bus.
  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
  tk::MessageBus bus_;
  tk::MethodChannel control_;
  std::vector<std::string> log_;
  std::function<void(tk::MethodResult)> reply_ = [](tk::MethodResult r) { r.success(true); };
};

TEST_F(ClockCardTest, TheRecordCarriesTheGenerationAndTheClockTier) {
  const Activity a = activity(timers({timer("Tea", 90)}));
  EXPECT_EQ(a.id, "clock-awareness-7");
  EXPECT_EQ(a.priority, ActivityPriority::clock);
  EXPECT_TRUE(a.expandable);
  EXPECT_TRUE(a.showsHoldCue);
  EXPECT_FALSE(a.lifetime);
}

// Neither a timer snapshot in the stopwatch view nor an empty snapshot in the timer view may leave
// texts or spoken labels behind.
TEST_F(ClockCardTest, FacesWithoutTheirTimerOrStopwatchAreEmpty) {
  for (bool expanded : {false, true}) {
    show(timers({timer("Tea", 90)}), expanded, ClockAwarenessView::stopwatch);
    EXPECT_TRUE(tester_.findAllOfType<tk::Text>().empty()) << expanded;
    EXPECT_TRUE(tester_.semanticsLabels().empty()) << expanded;
    show(ClockAwarenessSnapshot{}, expanded, ClockAwarenessView::timer);
    EXPECT_TRUE(tester_.findAllOfType<tk::Text>().empty()) << expanded;
  }
}

TEST_F(ClockCardTest, TheCollapsedTimerCountsOtherTimersAndNamesAnUntitledOne) {
  struct Case {
    std::vector<ClockRunningTimer> timers;
    QString plus;
    QString label;
  };
  // The first timer is named and the rest are counted, so three timers give +2 and the plural, and
  // two give +1 and the singular.
  const Case cases[] = {
      {{timer("Tea", 90), timer("Eggs", 200), timer("Bread", 900)}, "+2",
       "Tea, 00:01:30 remaining, and 2 other timers running."},
      {{timer("Tea", 90), timer("Eggs", 200)}, "+1", "Tea, 00:01:30 remaining, and 1 other timer running."},
      {{timer("", 5)}, "", "Timer, 00:00:05 remaining."},
  };
  for (const Case& c : cases) {
    show(timers(c.timers), false);
    EXPECT_TRUE(tester_.hasSemanticsLabel(c.label)) << c.label.toStdString();
    if (!c.plus.isEmpty()) {
      EXPECT_TRUE(tester_.hasText(c.plus)) << c.label.toStdString();
    }
  }
  EXPECT_TRUE(tester_.hasText("Timer"));
  show(timers({timer("", 5)}), true);
  EXPECT_TRUE(tester_.hasText("Timer"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Timer, 00:00:05 remaining."));
}

TEST_F(ClockCardTest, TheCollapsedTimerChangesOnlyWithASnapshot) {
  show(timers({timer("Tea", 90)}), false);
  tester_.pump(seconds(3));
  EXPECT_TRUE(tester_.hasText("00:01:30"));
  // No frame is waiting, so the collapsed timer costs no work between snapshots.
  EXPECT_FALSE(tester_.hasScheduledFrame());
  show(timers({timer("Tea", 87)}), false);
  EXPECT_TRUE(tester_.hasText("00:01:27"));
}

TEST_F(ClockCardTest, TheExpandedTimerCountsDownOnItsOwn) {
  show(timers({timer("Tea", 90, 180)}), true);
  EXPECT_TRUE(tester_.hasText("00:01:30"));
  // 90 s less 1.05 s is 88.95 s, and the display drops the fraction, hence 88 and not 89.
  tester_.pump(milliseconds(1'050));
  EXPECT_TRUE(tester_.hasText("00:01:28"));
  EXPECT_TRUE(tester_.hasText("Pause"));
  EXPECT_TRUE(tester_.hasText("Cancel"));
}

TEST_F(ClockCardTest, TheStopwatchTicksInBothFaces) {
  for (bool expanded : {false, true}) {
    show(stopwatch({}, milliseconds(5'000)), expanded, ClockAwarenessView::stopwatch);
    tester_.pump(milliseconds(30));
    EXPECT_TRUE(tester_.hasText("00:05.03")) << expanded;
    tester_.pump(milliseconds(300));
    EXPECT_TRUE(tester_.hasText("00:05.33")) << expanded;
  }
  // The expanded face is the one still mounted after the loop. With no finished laps, the running
  // lap and the total are the same 5.33 s.
  EXPECT_TRUE(tester_.hasSemanticsLabel("Stopwatch, 00:05.33 elapsed, lap 1, split 00:05.33."));
}

TEST_F(ClockCardTest, AStopwatchTickBuildsAndRepaintsItsDigitsAndNotTheGlyphNorTheStillTexts) {
  struct Face {
    bool expanded;
    std::vector<QString> still;  // texts besides the glyph
  };
  // The expanded face ticks in two places (the time and the running lap),
  // and the frame's damage is one rectangle around both.
  for (const Face& face : {Face{false, {"Stopwatch"}}, Face{true, {"Stop"}}}) {
    SCOPED_TRACE(face.expanded);
    show(stopwatch({seconds(3)}, milliseconds(5'000)), face.expanded, ClockAwarenessView::stopwatch);
    // One tick goes by before anything is recorded, so the comparison is between two ordinary
    // ticks, 5.03 and 5.06.
    tester_.pump(milliseconds(30));
    std::vector<const tk::Element*> stillElements{tester_.findOfType<tk::Icon>()};
    for (const QString& text : face.still) {
      for (const tk::Element* e : textElements(text)) stillElements.push_back(e);
    }
    ASSERT_EQ(stillElements.size(), 2u);
    std::vector<QRectF> still;
    // An element that is built again gets a new view, so finding the same view after the tick
    // shows it was left alone.
    std::vector<tk::ViewPtr> stillViews;
    for (const tk::Element* e : stillElements) {
      still.push_back(tester_.rectOf(e));
      stillViews.push_back(e->view());
    }
    tester_.pump(milliseconds(30));
    for (std::size_t i = 0; i < stillElements.size(); ++i)
      EXPECT_EQ(stillElements[i]->view(), stillViews[i]) << "built again: " << i;
    const std::vector<tk::Element*> digits = textElements("00:05.06");
    ASSERT_FALSE(digits.empty());
    const QRectF damaged = tester_.root().damagedRect();
    EXPECT_FALSE(damaged.isEmpty()) << "a part of the face, not all of it";
    EXPECT_TRUE(damaged.intersects(tester_.rectOf(digits.front())));
    // Repainting is measured by area: the damage has to cover the digits and miss the glyph and
    // the still text.
    for (const QRectF& rect : still) EXPECT_FALSE(damaged.intersects(rect)) << rect.left() << " " << rect.top();
  }
}

TEST_F(ClockCardTest, TheLapTableColoursItsMarksAndShowsALateEventAsZero) {
  // The laps add up to 32 s but the snapshot says 30 s, so the running lap is held at zero. Lap 2
  // is slowest and red. Lap 3 ties with lap 1 as fastest, and its total of 32 s is green too, so
  // the colour covers more than the lap time.
  show(stopwatch({seconds(10), seconds(12), seconds(10)}, seconds(30)), true, ClockAwarenessView::stopwatch);
  ASSERT_TRUE(textView("00:12.00"));
  EXPECT_EQ(textView("00:12.00")->style.color, QColor::fromRgba(0xFFFF453A));
  EXPECT_EQ(textView("00:32.00")->style.color, QColor::fromRgba(0xFF32D74B));
  EXPECT_EQ(textView("00:00.00")->style.color, QColor(Qt::white)) << "the running lap of a late event";
  EXPECT_FALSE(textView("1")) << "lap 1 is no longer shown";
  EXPECT_TRUE(textView("4"));
}

TEST_F(ClockCardTest, CallbacksRunBeforeTheCommandsReachTheHost) {
  show(timers({timer("Tea", 90)}), true);
  tapText("Pause");
  tapText("Resume");
  tapText("Cancel");
  // Resume sends pauseTimer as well, so the host gets the same command for both directions. Each
  // callback comes before its command.
  EXPECT_EQ(log_, (std::vector<std::string>{"onPause", "pauseTimer", "onResume", "pauseTimer", "onCancel",
                                            "cancelTimer"}));
}

TEST_F(ClockCardTest, AFalseReplyShowsTheNoteForTwoSecondsAndTheNextSnapshotResumesTheCountdown) {
  reply_ = [](tk::MethodResult r) { r.success(false); };
  show(timers({timer("Tea", 90)}), true);
  tapText("Pause");
  EXPECT_TRUE(tester_.hasText("Resume"));
  EXPECT_TRUE(tester_.hasText(kFailureNote));
  tester_.pump(milliseconds(1'900));
  EXPECT_TRUE(tester_.hasText(kFailureNote));
  tester_.pump(milliseconds(200));
  EXPECT_FALSE(tester_.hasText(kFailureNote));
  // The button keeps saying Resume after a refused pause, because the card does not undo its own
  // change when the reply is false.
  EXPECT_TRUE(tester_.hasText("Resume"));

  // A snapshot that still holds the timer ends the paused state. One without it leaves the card
  // paused, as a later test shows.
  show(timers({timer("Tea", 88)}), true);
  EXPECT_TRUE(tester_.hasText("Pause"));
  EXPECT_TRUE(tester_.hasText("00:01:28"));
}

TEST_F(ClockCardTest, EachFalseReplyRestartsTheTwoSecondsAndATrueOneEndsThem) {
  reply_ = [](tk::MethodResult r) { r.success(); };  // null counts as false
  show(timers({timer("Tea", 90)}), true);
  tapText("Pause");
  tester_.pump(seconds(1));
  tapText("Resume");
  // The second refusal came at 1 s, so this check is at 2.9 s. The first note would have ended at
  // 2 s, while the restarted one lasts until 3 s and is gone at 3.1 s.
  tester_.pump(milliseconds(1'900));
  EXPECT_TRUE(tester_.hasText(kFailureNote)) << "2 s after the first, 1.9 s after the second";
  tester_.pump(milliseconds(200));
  EXPECT_FALSE(tester_.hasText(kFailureNote));

  tapText("Pause");
  EXPECT_TRUE(tester_.hasText(kFailureNote));
  reply_ = [](tk::MethodResult r) { r.success(true); };
  // An accepted command takes the note down at once, without waiting for its two seconds.
  tapText("Resume");
  EXPECT_FALSE(tester_.hasText(kFailureNote));
}

// An error or an unimplemented method is treated differently from a false reply: no note appears,
// yet the button still switches between Pause and Resume.
TEST_F(ClockCardTest, AnErrorChangesNothing) {
  reply_ = [](tk::MethodResult r) { r.error("ax", "Not trusted"); };
  show(timers({timer("Tea", 90)}), true);
  tapText("Pause");
  EXPECT_FALSE(tester_.hasText(kFailureNote));
  EXPECT_TRUE(tester_.hasText("Resume"));
  reply_ = [](tk::MethodResult r) { r.notImplemented(); };
  tapText("Resume");
  EXPECT_FALSE(tester_.hasText(kFailureNote));
  EXPECT_TRUE(tester_.hasText("Pause"));
}

TEST_F(ClockCardTest, APausedCardFreezesTheTimerAndKeepsItWhenTheTimerLeavesTheSnapshot) {
  show(timers({timer("Tea", 90)}), true);
  // Two seconds of countdown take 90 to 88, which is the value the pause then freezes.
  tester_.pump(seconds(2));
  tapText("Pause");
  // An unpaused card would turn empty here. The paused one has to keep the timer's name and time
  // from before.
  show(ClockAwarenessSnapshot{}, true);
  tester_.pump(seconds(5));
  EXPECT_TRUE(tester_.hasText("00:01:28"));
  EXPECT_TRUE(tester_.hasText("Resume"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Tea, 00:01:28 remaining."));
}

TEST_F(ClockCardTest, TheRingingCardHasNoButtons) {
  show(timers({timer("Tea", 0)}, true), true);
  EXPECT_TRUE(tester_.hasText("done"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Tea done."));
  EXPECT_FALSE(tester_.hasText("Pause"));
  EXPECT_FALSE(tester_.tapSemantics("Pause"));
  // Any command sent by mistake would still be waiting on the bus, so it is delivered before the
  // log is checked.
  settle();
  EXPECT_TRUE(log_.empty());
  show(timers({timer("Tea", 0)}, true), false);
  EXPECT_TRUE(tester_.hasSemanticsLabel("Tea done."));
}

TEST_F(ClockCardTest, LapAndStopSendTheirCommandsAndReportFailure) {
  show(stopwatch({seconds(10)}, seconds(12)), true, ClockAwarenessView::stopwatch);
  EXPECT_TRUE(tester_.tapSemantics("Lap"));
  settle();
  reply_ = [](tk::MethodResult r) { r.success(false); };
  tapText("Stop");
  // The log holds host commands alone, so the stopwatch buttons run none of the three timer
  // callbacks.
  EXPECT_EQ(log_, (std::vector<std::string>{"lap", "stop"}));
  EXPECT_TRUE(tester_.hasText(kFailureNote));
}

TEST_F(ClockCardTest, TheBarShowsTheShareStillToRunAndEasesToTheNextOne) {
  // 90 of 300 s is a share of 0.30, so the bar must be orange at 0.25 of its width and not at
  // 0.35.
  show(timers({timer("Tea", 90, 300)}), true);
  const QRectF bar = tester_.rectOf(tester_.findOfType<tk::CustomPaint>());
  // A bar wider than 100 keeps these probes at least five units from the edge of the fill.
  ASSERT_GT(bar.width(), 100);
  auto isOrangeAt = [this](double x, double y) {
    const QImage image = tester_.paint(2.0);
    return tk::ViewTester::colorAt(image, {x, y}) == QColor::fromRgba(0xFFFF9F0A);
  };
  EXPECT_TRUE(isOrangeAt(bar.left() + 0.25 * bar.width(), bar.center().y()));
  EXPECT_FALSE(isOrangeAt(bar.left() + 0.35 * bar.width(), bar.center().y()));

  // The share jumps to 180 / 300 = 0.60. After 100 ms the fill has not yet passed 0.55, and once
  // it settles it has, even though the countdown has taken a little off.
  show(timers({timer("Tea", 180, 300)}), true);
  tester_.pump(milliseconds(100));
  EXPECT_FALSE(isOrangeAt(bar.left() + 0.55 * bar.width(), bar.center().y())) << "still on its way";
  tester_.pumpAndSettle(milliseconds(400));
  EXPECT_TRUE(isOrangeAt(bar.left() + 0.55 * bar.width(), bar.center().y()));
}

// Looks for the fixed words alone, since the digits and the mark colours have tests of their own
// above.
TEST_F(ClockCardTest, TheStopwatchCardShowsItsCaptionsAndButtons) {
  show(stopwatch({seconds(10), seconds(12)}, seconds(30)), true, ClockAwarenessView::stopwatch);
  for (const char* text : {"Lap", "Split", "Total", "Stopwatch", "Stop"}) EXPECT_TRUE(tester_.hasText(text)) << text;
}

}  // namespace
}  // namespace ui
