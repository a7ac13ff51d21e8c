/*
 * Starts a simulated host and checks how its main panel is placed, configured, attached to a
 * private window-server space, offered drags and shut down. The fixture's tests prepare the fakes,
 * call start() and then move a manual scheduler by hand, so retries fall at exact simulated times
 * and can be counted. Outcomes are mostly read back from the fakes, such as the panel, window
 * server, logger and process list. The last two tests leave the host out and call OrbelSpace
 * directly, to pin when it makes a space and when it reuses one.
 */
#include "macos/Runner/MainPanelWindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <optional>

#include "simulated_host.h"

namespace runner {
namespace {

using platform::DragOperation;
using platform::DraggingInfo;
using platform::SimulatedScreens;

// These texts are compared as whole log lines, so a change of wording in the host has to be
// repeated here.
constexpr const char* kAttachFailed = "OrbelSpace: could not attach; window stays in its normal space";
constexpr const char* kSymbolsUnavailable = "OrbelSpace: SkyLight symbols unavailable; window stays in its normal space";

class MainPanelWindowTest : public ::testing::Test, protected SimulatedHost {};

TEST_F(MainPanelWindowTest, StartsUnderTheNotchOrTheTopEdge) {
  struct Case {
    const char* name;
    std::vector<platform::Screen> screens;
    QRectF expected;
  };
  // Frames count y upwards and the panel is centred: (1512 - 220) / 2 = 646. Under a notch the
  // panel's top, 912 + 32 = 944, lies 6 below the notch's lower edge at 982 - 32 = 950. Without a
  // notch it lies 10 below the screen's top: 940 + 32 = 972. On the offset screen x is 100 + (800
  // - 220) / 2 = 390 and y is 50 + 600 - 10 - 32 = 608.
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
    // An odd frame set before start() tells a computed frame from one left alone, which is what
    // the case without a screen expects.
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

  // Fields not set here keep their defaults, and the comparison covers the whole value.
  platform::PanelConfiguration expected;
  expected.level = 25;
  expected.collectionBehavior = 337;
  EXPECT_EQ(panel.configuration(), expected);
  EXPECT_EQ(panel.draggedTypes(), MainPanelWindow::acceptedDragTypes());
  EXPECT_TRUE(panel.isVisible());
  // The panel starts visible without being interactive or taking key status.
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
  // Both counts were 1 before this second wake, so a repeated set-up would show up as 2.
  EXPECT_EQ(statusBar.items().size(), 1u);
  EXPECT_EQ(application.activityCount(), 1);
}

TEST_F(MainPanelWindowTest, AttachesToThePrivateSpaceAQuarterSecondAfterStartUp) {
  panel.setWindowNumber(77);
  start();
  // One millisecond short of the delay nothing has happened; the next one completes 250 ms and
  // runs the first try.
  scheduler.advance(tk::milliseconds(249));
  EXPECT_TRUE(windowServer.spacesOf(77).empty());
  EXPECT_EQ(logger.count("OrbelSpace:", true), 0u);

  scheduler.advance(tk::milliseconds(1));
  EXPECT_EQ(logger.count("OrbelSpace: attached window 77"), 1u);
  const auto spaces = windowServer.spacesOf(77);
  ASSERT_EQ(spaces.size(), 1u);
  EXPECT_EQ(spaces[0], host->orbelSpace().space());
  // The expected level is 2^31 - 1, the largest signed 32-bit value.
  EXPECT_EQ(windowServer.spaces().at(spaces[0]).level, 2147483647);
  EXPECT_TRUE(windowServer.spaces().at(spaces[0]).shown);
  EXPECT_EQ(windowServer.lastOpenedPath(), OrbelSpace::kFrameworkPath);

  scheduler.advance(tk::seconds(5));
  // Another try would log again, so a single line after five more seconds shows that success ends
  // the retries.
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
    // Assigning a new server clears the previous case's fault and counters before the host starts.
    windowServer = platform::SimulatedWindowServer();
    c.breakIt(windowServer);
    start();

    // Tries are 250 ms apart, the first at 250 ms: twelve have failed by 3000 ms, and the
    // thirteenth at 3250 ms logs the line. The ten further seconds let the card use up its own
    // tries and show that the line is not repeated.
    scheduler.advance(tk::milliseconds(3000));
    EXPECT_EQ(logger.count(kAttachFailed), 0u);
    scheduler.advance(tk::milliseconds(250));
    EXPECT_EQ(logger.count(kAttachFailed), 1u);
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

TEST_F(MainPanelWindowTest, NoTryRunsOnceThePanelIsGone) {
  start();
  // The host goes away at 100 ms, before the first try is due at 250 ms, so a timer that outlived
  // it would show as an opened framework.
  scheduler.advance(tk::milliseconds(100));
  host.reset();
  scheduler.advance(tk::seconds(5));
  EXPECT_EQ(windowServer.openCount(), 0);
  EXPECT_EQ(logger.count("OrbelSpace:", true), 0u);
}

TEST_F(MainPanelWindowTest, AnswersDragsByWhatTheyCarry) {
  start();
  auto& window = host->panel();
  struct Case {
    const char* name;
    QStringList types;
    DragOperation expected;
  };
  // One readable type is enough to accept a drag: an image alone is refused, but html beside an
  // image is a copy.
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
    // Entering, moving and the panel's own route must agree, or the answer would change while the
    // drag is over the panel.
    EXPECT_EQ(window.draggingEntered(info), c.expected);
    EXPECT_EQ(window.draggingUpdated(info), c.expected);
    EXPECT_EQ(panel.simulateDragEntered(info), c.expected);
  }
}

TEST_F(MainPanelWindowTest, HandsDropsToTheShelfAndRefusesWhatItCannotRead) {
  start();
  QMimeData text;
  text.setText("a note");
  DraggingInfo info;
  // The types are derived from the same data the drop carries, so the two cannot disagree. The
  // info holds a plain pointer, so the data has to outlive it.
  info.types = platform::pasteboardTypesOf(text);
  info.data = &text;
  EXPECT_TRUE(panel.simulateDrop(info));

  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_ARGB32));
  DraggingInfo imageInfo{platform::pasteboardTypesOf(image), nullptr, &image};
  EXPECT_EQ(panel.simulateDragEntered(imageInfo), DragOperation::none);
  // The drop is called directly although the drag was refused, to show that it checks the content
  // itself.
  EXPECT_FALSE(host->panel().performDragOperation(imageInfo));
}

TEST_F(MainPanelWindowTest, TerminatingStopsTheChildProcessesAndNothingElse) {
  application.setProcessId(31337);
  start();
  application.terminate();
  EXPECT_EQ(logger.count("Marovell: quitting, stopping helper processes"), 1u);
  ASSERT_EQ(processes.runs().size(), 1u);
  EXPECT_EQ(processes.runs()[0].first, "/usr/bin/pkill");
  // With -P, pkill matches processes by their parent's id, so the signal goes to children of 31337
  // and not to the application itself.
  EXPECT_EQ(processes.runs()[0].second, (QStringList{"-TERM", "-P", "31337"}));
  EXPECT_EQ(statusBar.items().size(), 1u);
}

TEST_F(MainPanelWindowTest, APkillThatCannotStartDoesNotStopTermination) {
  processes.setStartFails(true);
  start();
  application.terminate();
  EXPECT_TRUE(application.isTerminated());
  EXPECT_EQ(logger.count("Marovell: quitting, stopping helper processes"), 1u);
  // The failed start is still recorded as a run, so a count of 1 also shows that it is not tried
  // again.
  EXPECT_EQ(processes.runs().size(), 1u);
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
  // Three rounds make six successful attaches, yet the counts below stay at two spaces and one
  // opened framework.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(space.attach(pill));
    EXPECT_TRUE(space.attachForLockScreen(card));
  }
  EXPECT_EQ(windowServer.spaceCreateCount(), 2);
  EXPECT_NE(space.space(), space.lockSpace());
  EXPECT_EQ(windowServer.spaces().at(space.space()).level, OrbelSpace::kPanelLevel);
  EXPECT_EQ(windowServer.spaces().at(space.lockSpace()).level, OrbelSpace::kLockScreenLevel);
  EXPECT_EQ(windowServer.spacesOf(10), std::vector<platform::SpaceId>{space.space()});
  EXPECT_EQ(windowServer.spacesOf(11), std::vector<platform::SpaceId>{space.lockSpace()});
  EXPECT_EQ(windowServer.openCount(), 1);
  // OrbelSpace logs nothing on success here; the "attached window" line seen with the host is
  // written by its caller.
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
  // A space of 0 means none was made, which is why the next attach asks again. The failed request
  // is counted too, giving 2 in the end.
  EXPECT_EQ(space.space(), 0);
  windowServer.setSpaceCreationFails(false);
  EXPECT_TRUE(space.attach(pill));
  EXPECT_NE(space.space(), 0);
  EXPECT_EQ(windowServer.spaceCreateCount(), 2);
}

}  // namespace
}  // namespace runner
