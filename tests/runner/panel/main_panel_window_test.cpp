/*
 * Builds the panel's host on simulated screens, window server, status bar, session and logger,
 * then checks what each of them was asked to do. A test fills in the simulated parts, calls
 * start(), which makes `host`, and moves `scheduler` forward by hand, as timers follow advance()
 * and not real time. Resetting `host` ends the panel, so a table of cases can start a new one on
 * the same fixture. The tests at the end leave out the host and drive OrbelSpace directly.
 */
#include "macos/Runner/panel/MainPanelWindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "channels/shelf_keys.h"
#include "runner/screenshot_fixture.h"
#include "runner/simulated_host.h"
#include "toolkit/channels/event_channel.h"

namespace runner {
namespace {

using platform::DragOperation;
using platform::DraggingInfo;
using platform::SimulatedScreens;

// Counted by their text in the tests below, so a reworded message in the host has to be changed
// here too.
constexpr const char* kAttachFailed = "OrbelSpace: could not attach; window stays in its normal space";
constexpr const char* kSymbolsUnavailable = "OrbelSpace: SkyLight symbols unavailable; window stays in its normal space";

// Protected inheritance lets the test bodies, which derive from this class, use the simulated
// parts by their bare names.
class MainPanelWindowTest : public ::testing::Test, protected SimulatedHost {};

// Passes everything to `inner`, noting the delay of each one-shot timer.
class TimerNotingScheduler final : public tk::Scheduler {
 public:
  // Keeps references, so the inner scheduler and the notes must outlive this object.
  TimerNotingScheduler(tk::Scheduler& inner, std::vector<std::string>& notes) : inner_(inner), notes_(notes) {}

  tk::WallTime now() const override { return inner_.now(); }
  tk::MonoTime monotonicNow() const override { return inner_.monotonicNow(); }
  // The note is taken when the timer is asked for, not when it fires, so the notes show the order
  // of the requests. A fraction of a millisecond is cut off.
  tk::TimerId scheduleOnce(tk::Duration delay, std::function<void()> task) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    notes_.push_back("timer " + std::to_string(ms) + " ms");
    return inner_.scheduleOnce(delay, std::move(task));
  }
  // Left out of the notes on purpose of the search below: a "timer " note stands for a one-shot
  // timer.
  tk::TimerId schedulePeriodic(tk::Duration interval, std::function<void()> task) override {
    return inner_.schedulePeriodic(interval, std::move(task));
  }
  void cancel(tk::TimerId id) override { inner_.cancel(id); }
  void post(std::function<void()> task) override { inner_.post(std::move(task)); }

 private:
  tk::Scheduler& inner_;
  std::vector<std::string>& notes_;
};

// Passes everything to `inner`; the first use of any kind is the lock-screen
// card starting, the one part of the host that watches the session.
class StartNotingSession final : public platform::SessionMonitor {
 public:
  StartNotingSession(platform::SessionMonitor& inner, std::function<void()> started)
      : inner_(inner), started_(std::move(started)) {}

  bool isScreenLocked() const override {
    noteStart();
    return inner_.isScreenLocked();
  }
  platform::Subscription observeLock(std::function<void()> observer) override {
    noteStart();
    return inner_.observeLock(std::move(observer));
  }
  platform::Subscription observeUnlock(std::function<void()> observer) override {
    noteStart();
    return inner_.observeUnlock(std::move(observer));
  }
  platform::Subscription observeScreensDidSleep(std::function<void()> observer) override {
    noteStart();
    return inner_.observeScreensDidSleep(std::move(observer));
  }
  platform::Subscription observeScreensDidWake(std::function<void()> observer) override {
    noteStart();
    return inner_.observeScreensDidWake(std::move(observer));
  }

 private:
  // Emptying started_ before running it makes the callback run once, even if it comes back into
  // this monitor. The check comes first because calling an empty std::function throws.
  void noteStart() const {
    if (!started_) return;
    std::exchange(started_, nullptr)();
  }

  platform::SessionMonitor& inner_;
  // Mutable because isScreenLocked() is const and may still be the first use.
  mutable std::function<void()> started_;
};

TEST_F(MainPanelWindowTest, StartsUnderTheNotchOrTheTopEdge) {
  struct Case {
    const char* name;
    std::vector<platform::Screen> screens;
    QRectF expected;
  };
  // Frames are measured upwards from the bottom left. Centred on 1512, x is 756 - 110 = 646. With
  // a notch the panel's top lies 6 below it: 982 - 32 - 6 - 32 = 912. Without one it lies 10 below
  // the screen's top: 982 - 10 - 32 = 940, whatever the menu bar's height. An origin of (100, 50)
  // is added: 100 + 400 - 110 = 390 and 50 + 600 - 10 - 32 = 608.
  const Case cases[] = {
      {"notch of 32", {SimulatedScreens::makeScreen(1512, 982, 37, 32)}, QRectF(646, 912, 220, 32)},
      {"no notch", {SimulatedScreens::makeScreen(1512, 982, 24, 0)}, QRectF(646, 940, 220, 32)},
      {"main screen away from the origin", {SimulatedScreens::makeScreen(800, 600, 0, 0, 1, QPointF(100, 50))},
       QRectF(390, 608, 220, 32)},
      {"no screen: the frame stays", {}, QRectF(3, 4, 50, 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens.setScreens(c.screens);
    // A frame unlike the placed ones, set before start(), so that the case without a screen can
    // show it was left alone.
    panel.setFrame(QRectF(3, 4, 50, 60));
    start();
    EXPECT_EQ(panel.frame(), c.expected);
    host.reset();
  }
}

TEST_F(MainPanelWindowTest, WakesIntoAConfiguredPanelWithTheUiInsideAndTheStatusItem) {
  start();
  auto& window = host->panel();
  ASSERT_NE(window.hostViewController(), nullptr);
  EXPECT_EQ(panel.contentView(), window.hostViewController());
  EXPECT_TRUE(window.hostViewController()->hasMouseTracking());

  // Two fields are set here; the comparison also holds the rest of the configuration to its
  // defaults.
  platform::PanelConfiguration expected;
  expected.level = 25;
  expected.collectionBehavior = 337;
  EXPECT_EQ(panel.configuration(), expected);
  EXPECT_EQ(panel.draggedTypes(), MainPanelWindow::acceptedDragTypes());
  EXPECT_TRUE(panel.isVisible());
  EXPECT_FALSE(window.isInteractive());
  EXPECT_FALSE(panel.isKeyWindow());

  EXPECT_EQ(statusBar.items().size(), 1u);
  EXPECT_EQ(logger.count("StatusItem: installed, visible=true"), 1u);
  EXPECT_FALSE(application.terminatesAfterLastWindowClosed());
  // The system is told not to throttle the panel, once.
  EXPECT_EQ(application.activityCount(), 1);
  EXPECT_EQ(application.lastActivityOptions(), MainPanelWindow::kNapActivityOptions);
  EXPECT_EQ(application.lastActivityReason(), "Marovell keeps its pill and lock-screen card responsive");

  // Waking twice runs the road once.
  window.awakeFromNib();
  EXPECT_EQ(statusBar.items().size(), 1u);
  EXPECT_EQ(application.activityCount(), 1);
}

// Where nothing blends windows the panel is cut to this outline: it must be
// the pill the UI layer draws at every frame of its animations, a stadium
// while short and a card with corners of 24 once tall.
TEST_F(MainPanelWindowTest, ThePanelsOutlineIsThePillAtEveryFrame) {
  start();
  // The first call jumps to the starting size with a duration of 0, the second animates from there
  // for 0.4 s. The loop therefore looks at 0, 100, 200, 300 and 400 ms.
  host->panel().setPillFrame(QRectF(646, 940, 220, 32), false, 0, {});
  host->panel().setPillFrame(QRectF(576, 836, 360, 136), true, 0.4, platform::CubicCurve{0.16f, 1.0f, 0.3f, 1.0f});
  for (int frame = 0; frame <= 4; ++frame) {
    if (frame > 0) scheduler.advance(tk::milliseconds(100));
    const QSizeF size = panel.frame().size();
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    const QRegion region = platform::outlineRegion(panel.outline());
    // Half the height up to a height of 48, then 24: a panel 32 high has corners of 16, one 136
    // high has corners of 24.
    const double r = std::min(size.height() / 2, 24.0);
    // The outline must reach all four sides of the frame, or the window would be cut smaller than
    // the pill.
    EXPECT_EQ(region.boundingRect(), QRect(QPoint(0, 0), size.toSize()));
    const double w = size.width(), h = size.height();
    // Just inside each corner of the frame lies outside the pill; just inside
    // the rounding, and the middle of every edge, lie within it.
    for (const QPointF p : {QPointF(1, 1), QPointF(w - 2, 1), QPointF(1, h - 2), QPointF(w - 2, h - 2)})
      EXPECT_FALSE(region.contains(p.toPoint())) << p.x() << ", " << p.y();
    // A region holds whole pixels counted from 0, and toPoint() rounds: at a width of 220 the last
    // column is 219, and w - 1.5 = 218.5 rounds to it.
    for (const QPointF p : {QPointF(w / 2, 0.5), QPointF(w / 2, h - 1.5), QPointF(0.5, h / 2), QPointF(w - 1.5, h / 2),
                            QPointF(r, r), QPointF(w - r, h - r)})
      EXPECT_TRUE(region.contains(p.toPoint())) << p.x() << ", " << p.y();
  }
  // The 400 ms were used up by the last pass, so a further step must leave the panel resting
  // exactly on its target.
  scheduler.advance(tk::milliseconds(100));
  EXPECT_EQ(panel.frame(), QRectF(576, 836, 360, 136));
}

TEST_F(MainPanelWindowTest, AttachesToThePrivateSpaceAQuarterSecondAfterStartUp) {
  panel.setWindowNumber(77);
  start();
  // Stopping one millisecond short and then adding it pins the first try to 250 ms.
  scheduler.advance(tk::milliseconds(249));
  EXPECT_TRUE(windowServer.spacesOf(77).empty());
  EXPECT_EQ(logger.count("OrbelSpace:", true), 0u);

  scheduler.advance(tk::milliseconds(1));
  EXPECT_EQ(logger.count("OrbelSpace: attached window 77"), 1u);
  const auto spaces = windowServer.spacesOf(77);
  ASSERT_EQ(spaces.size(), 1u);
  // The space the window server reports for the window must be the one OrbelSpace remembers, not
  // merely some space.
  EXPECT_EQ(spaces[0], host->orbelSpace().space());
  EXPECT_EQ(windowServer.spaces().at(spaces[0]).level, 2147483647);
  EXPECT_TRUE(windowServer.spaces().at(spaces[0]).shown);
  EXPECT_EQ(windowServer.lastOpenedPath(), OrbelSpace::kFrameworkPath);

  // Success ends the tries: a leftover retry would show here as a second open or a second line.
  scheduler.advance(tk::seconds(5));
  EXPECT_EQ(windowServer.openCount(), 1);
  EXPECT_EQ(logger.count("OrbelSpace:", true), 1u);
}

TEST_F(MainPanelWindowTest, GivesUpAfterThirteenTriesWithOneLine) {
  struct Case {
    const char* name;
    std::function<void(platform::SimulatedWindowServer&)> breakIt;
    int expectedOpens;
    int expectedCreates;
  };
  // The lock-screen card tries the same window server for a space of its
  // own, 31 times at most: the counts are the panel's and the card's.
  const Case cases[] = {
      {"framework missing", [](auto& ws) { ws.setAvailable(false); }, 13 + 31, 0},
      {"a required function missing", [](auto& ws) { ws.setFunctionMissing("SLSShowSpaces"); }, 13 + 31, 0},
      {"no way to confirm", [](auto& ws) { ws.setFunctionMissing("SLSCopySpacesForWindows"); }, 1, 1 + 1},
      {"space creation fails", [](auto& ws) { ws.setSpaceCreationFails(true); }, 1, 13 + 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logger.clear();
    // Assigning a new server clears its counters and faults in place. It is done while no host
    // exists, because the host of the last case was reset at the end of the loop.
    windowServer = platform::SimulatedWindowServer();
    c.breakIt(windowServer);
    start();

    // Thirteen tries 250 ms apart end at 13 x 250 = 3250 ms, so at 3000 ms the panel must not have
    // given up yet.
    scheduler.advance(tk::milliseconds(3000));
    EXPECT_EQ(logger.count(kAttachFailed), 0u);
    scheduler.advance(tk::milliseconds(250));
    EXPECT_EQ(logger.count(kAttachFailed), 1u);
    // Long enough for the card's tries to run out as well, so the counts below are final; the
    // panel's line must not be repeated meanwhile.
    scheduler.advance(tk::seconds(10));
    EXPECT_EQ(logger.count(kAttachFailed), 1u);
    EXPECT_EQ(logger.count("OrbelSpace: attached", true), 0u);
    EXPECT_EQ(windowServer.openCount(), c.expectedOpens);
    EXPECT_EQ(windowServer.spaceCreateCount(), c.expectedCreates);
    // Without the framework every try says so; nothing is cached.
    EXPECT_EQ(logger.count(kSymbolsUnavailable), c.expectedOpens == 13 + 31 ? 13u + 31u : 0u);
    host.reset();
  }
}

// A UI layer that never places the panel holds back what waits for its first
// frame for a second at most; a panel gone by then runs nothing.
TEST_F(MainPanelWindowTest, WorkAfterTheFirstFrameWaitsASecondAtMostWithoutTheUiLayer) {
  int runs = 0;
  start().panel().afterFirstFrame([&] { ++runs; });
  // One millisecond before the limit nothing may have run, which keeps the wait from being
  // shortened unnoticed.
  scheduler.advance(MainPanelWindow::kLongestFirstFrameWait - tk::milliseconds(1));
  EXPECT_EQ(runs, 0);
  scheduler.advance(tk::milliseconds(1));
  // Runs whatever the timer left in the queue before the count is read.
  scheduler.runPending();
  EXPECT_EQ(runs, 1);
  scheduler.advance(tk::seconds(5));
  EXPECT_EQ(runs, 1);

  start().panel().afterFirstFrame([&] { ++runs; });
  // The panel goes before its second is over, so `runs` must stay at the 1 left by the first
  // panel.
  host.reset();
  scheduler.advance(tk::seconds(5));
  EXPECT_EQ(runs, 1);
}

TEST_F(MainPanelWindowTest, NoTryRunsOnceThePanelIsGone) {
  start();
  // Ends the panel between start-up and its first try at 250 ms; a timer that survived would reach
  // for an object that is gone.
  scheduler.advance(tk::milliseconds(100));
  host.reset();
  scheduler.advance(tk::seconds(5));
  EXPECT_EQ(windowServer.openCount(), 0);
  EXPECT_EQ(logger.count("OrbelSpace:", true), 0u);
}

TEST_F(MainPanelWindowTest, StartsTheLockScreenCardAfterTheFirstAttachTryAndBeforeTheStatusItem) {
  std::vector<std::string> notes;
  TimerNotingScheduler timers(scheduler, notes);
  // Both wrappers write to one list, which puts timers and the card's start in a single order. The
  // status bar is looked at in the moment the card starts, and the note's text keeps the answer.
  StartNotingSession noting(session, [&] {
    notes.push_back(statusBar.items().empty() ? "card starts" : "card starts after the status item");
  });
  // Built by hand instead of by start(), to pass in the two wrappers. They are declared earlier
  // and so are destroyed after the interface that uses them.
  MainInterface interface(services(timers, noting), QString::fromLatin1(kNoUiLayer));
  interface.load();

  EXPECT_EQ(statusBar.items().size(), 1u);
  // Matches the whole note, so a card that started after the status item is not found. The search
  // for the timer then runs backwards from here, beginning with the note just before.
  const auto cardStarts = std::find(notes.begin(), notes.end(), "card starts");
  ASSERT_NE(cardStarts, notes.end()) << ::testing::PrintToString(notes);
  // The timer just before is the panel's first try at its private space.
  const auto lastTimer = std::find_if(std::make_reverse_iterator(cardStarts), notes.rend(),
                                      [](const std::string& note) { return note.starts_with("timer "); });
  ASSERT_NE(lastTimer, notes.rend()) << ::testing::PrintToString(notes);
  EXPECT_EQ(*lastTimer, "timer 250 ms");
  // Letting that timer fire shows that it was indeed the attach try.
  scheduler.advance(tk::milliseconds(250));
  EXPECT_EQ(logger.count("OrbelSpace: attached window 1"), 1u);
}

TEST_F(MainPanelWindowTest, AnswersDragsByWhatTheyCarry) {
  start();
  auto& window = host->panel();
  struct Case {
    const char* name;
    QStringList types;
    DragOperation expected;
  };
  // One readable type is enough, even beside an image; an image alone is refused.
  const Case cases[] = {
      {"image only", {platform::kImageType}, DragOperation::none},
      {"nothing", {}, DragOperation::none},
      {"plain text", {platform::kStringType}, DragOperation::copy},
      {"file", {platform::kFileUrlType}, DragOperation::copy},
      {"rich text", {platform::kRtfType}, DragOperation::copy},
      {"html beside an image", {platform::kImageType, platform::kHtmlType}, DragOperation::copy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DraggingInfo info;
    info.types = c.types;
    EXPECT_EQ(window.draggingEntered(info), c.expected);
    // Asked again while the drag moves, the panel must not change its answer.
    EXPECT_EQ(window.draggingUpdated(info), c.expected);
    EXPECT_EQ(panel.simulateDragEntered(info), c.expected);
  }
}

TEST_F(MainPanelWindowTest, HandsDropsToTheShelfAndRefusesWhatItCannotRead) {
  start();
  QMimeData text;
  text.setText("a note");
  DraggingInfo info;
  info.types = platform::pasteboardTypesOf(text);
  // A pointer to the local data, which has to live until the drop has been handled.
  info.data = &text;
  EXPECT_TRUE(panel.simulateDrop(info));

  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_ARGB32));
  DraggingInfo imageInfo{platform::pasteboardTypesOf(image), nullptr, &image};
  EXPECT_EQ(panel.simulateDragEntered(imageInfo), DragOperation::none);
  // Calls the drop itself, past the refusal on entry, to show that it refuses unreadable data by
  // its own check.
  EXPECT_FALSE(host->panel().performDragOperation(imageInfo));
}

TEST_F(MainPanelWindowTest, TerminatingStopsTheChildProcessesAndNothingElse) {
  application.setProcessId(31337);
  start();
  application.terminate();
  EXPECT_EQ(logger.count("Marovell: quitting, stopping helper processes"), 1u);
  ASSERT_EQ(processes.runs().size(), 1u);
  EXPECT_EQ(processes.runs()[0].first, "/usr/bin/pkill");
  // With -P, pkill picks processes by their parent, so the signal goes to the direct children of
  // process 31337. The runner is simulated and just records the command.
  EXPECT_EQ(processes.runs()[0].second, (QStringList{"-TERM", "-P", "31337"}));
  EXPECT_EQ(statusBar.items().size(), 1u);
}

TEST_F(MainPanelWindowTest, APkillThatCannotStartDoesNotStopTermination) {
  processes.setStartFails(true);
  start();
  application.terminate();
  EXPECT_TRUE(application.isTerminated());
  EXPECT_EQ(logger.count("Marovell: quitting, stopping helper processes"), 1u);
  // A failed start is recorded as a run too: one attempt is made and not repeated.
  EXPECT_EQ(processes.runs().size(), 1u);
}

// Drops on the started panel, with the test listening to the shelf besides
// the screenshot catcher.
class PanelDropTest : public ScreenshotTest {
 protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    // Needs the messenger of a started host, so the base class is set up first.
    shelfSubscription_ = tk::EventChannel(uiMessenger(), std::string(ui::shelf::kUpdatesChannel))
                             .receiveBroadcastStream()
                             .listen([this](const tk::Value& v) { shelfEvents.push_back(v); });
    // Delivers what subscribing brought with it, then drops it, so that a test sees just the
    // events it caused.
    scheduler.runPending();
    shelfEvents.clear();
  }

  std::vector<tk::Value> shelfEvents;

 private:
  // Declared after shelfEvents and so destroyed before it, while the vector the listener writes to
  // still exists.
  tk::Subscription shelfSubscription_;
};

TEST_F(PanelDropTest, TheOwnScreenshotDroppedBackIsDeletedAndTextGoesToTheShelf) {
  holdShot("Screenshot 4");
  startDragOut();
  EXPECT_TRUE(panel.simulateDragOutDroppedOnPanel());
  drain();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(text(events.back(), "state"), "none");
  EXPECT_EQ(text(events.back(), "reason"), "deleted");
  // The text after << is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(shelfEvents.empty()) << ::testing::PrintToString(shelfEvents.front());
  EXPECT_TRUE(namesIn(host->panel().shelfChannel().storageDirectory()).empty());

  // Both lists must start empty here: the note has to appear in shelfEvents and leave the
  // screenshot's events untouched.
  events.clear();
  Drop note;
  note.data.setText("a note");
  EXPECT_TRUE(panel.simulateDrop(note.info()));
  ASSERT_TRUE(waitFor([&] { return !shelfEvents.empty(); }));
  EXPECT_EQ(text(shelfEvents.back(), "kind"), "text");
  EXPECT_EQ(text(shelfEvents.back(), "displayName"), "a note");
  EXPECT_TRUE(events.empty());
}

TEST(OrbelSpaceTest, KeepsThePanelAndTheLockScreenCardInTwoSpacesMadeOnce) {
  platform::SimulatedWindowServer windowServer;
  platform::MemoryLogger logger;
  tk::ManualScheduler scheduler;
  platform::SimulatedPanelWindow pill(scheduler);
  platform::SimulatedPanelWindow card(scheduler);
  pill.setWindowNumber(10);
  card.setWindowNumber(11);
  OrbelSpace space(windowServer, logger);

  // A window that was never shown has no number: nothing is opened.
  EXPECT_FALSE(space.attach(pill));
  EXPECT_EQ(windowServer.openCount(), 0);

  pill.orderFront();
  card.orderFront();
  // Six calls in all, yet two creations are expected below: attaching again reuses the space
  // already made.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(space.attach(pill));
    EXPECT_TRUE(space.attachForLockScreen(card));
  }
  EXPECT_EQ(windowServer.spaceCreateCount(), 2);
  EXPECT_NE(space.space(), space.lockSpace());
  EXPECT_EQ(windowServer.spaces().at(space.space()).level, OrbelSpace::kPanelLevel);
  EXPECT_EQ(windowServer.spaces().at(space.lockSpace()).level, OrbelSpace::kLockScreenLevel);
  // Comparing whole lists also rules out a second entry for a window attached three times.
  EXPECT_EQ(windowServer.spacesOf(10), std::vector<platform::SpaceId>{space.space()});
  EXPECT_EQ(windowServer.spacesOf(11), std::vector<platform::SpaceId>{space.lockSpace()});
  EXPECT_EQ(windowServer.openCount(), 1);
  EXPECT_TRUE(logger.lines().empty());
}

TEST(OrbelSpaceTest, AFailedCreationIsTriedAgainNextTime) {
  platform::SimulatedWindowServer windowServer;
  platform::MemoryLogger logger;
  tk::ManualScheduler scheduler;
  platform::SimulatedPanelWindow pill(scheduler);
  pill.orderFront();
  OrbelSpace space(windowServer, logger);

  windowServer.setSpaceCreationFails(true);
  EXPECT_FALSE(space.attach(pill));
  // 0 means that there is no space yet, which is what lets the next attach() try to create one.
  EXPECT_EQ(space.space(), 0);
  windowServer.setSpaceCreationFails(false);
  EXPECT_TRUE(space.attach(pill));
  EXPECT_NE(space.space(), 0);
  // The failed creation counts as well: one refused and one that worked.
  EXPECT_EQ(windowServer.spaceCreateCount(), 2);
}

}  // namespace
}  // namespace runner
