/*
 * Checks how downloads, the shelf, screenshots and the privacy feeds put cards on the shell's
 * stack, how long those cards stay and what takes them away. Most tests send host events to a
 * shell without views and read the stack, its remaining times and the host's call log. The last
 * ones mount the views, because some rules start from a card's own frame or button. The stack
 * holds a card under a fixed id such as "shelf" or "screenshot", so a repeated event acts on the
 * same card.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "channels/downloads_keys.h"
#include "channels/screenshot_keys.h"
#include "channels/shelf_keys.h"
#include "tests/ui/activity_mount.h"
#include "tests/ui/shell/shell_core_fixture.h"
#include "tests/ui/shell/shell_host_events.h"
#include "tests/ui/shell_view_fixture.h"
#include "ui/shell/surface/perimeter_timer.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::downloadFinished;
using testing::downloadsActive;

// The name tells items apart: sending the same name again counts as the same item, another name as
// a new one that gets its own hover guard.
tk::Value shelfHolding(const std::string& name) {
  return tk::mapOf({{std::string(shelf::kState), std::string(shelf::kStateHolding)},
                    {std::string(shelf::kKind), std::string(shelf::kKindFile)},
                    {std::string(shelf::kDisplayName), name}});
}

// Without a reason the key is left out of the map, not sent as null. The two forms act
// differently: with no reason the card goes at once, while a deleted item still puts a shelf card
// on the stack.
tk::Value shelfEmpty(std::optional<std::string_view> reason = std::nullopt) {
  tk::ValueMap map{{tk::Value(std::string(shelf::kState)), tk::Value(std::string(shelf::kStateEmpty))}};
  if (reason) map.emplace(tk::Value(std::string(shelf::kReason)), tk::Value(std::string(*reason)));
  return tk::Value(std::move(map));
}

// The size is fixed, so two events differ by name alone, which is what makes a screenshot new or a
// repeat.
tk::Value screenshotShown(const std::string& name) {
  return tk::mapOf({{std::string(screenshot::kState), std::string(screenshot::kStateShown)},
                    {std::string(screenshot::kName), name},
                    {std::string(screenshot::kWidth), 3024},
                    {std::string(screenshot::kHeight), 1964}});
}

tk::Value screenshotGone(std::string_view reason) {
  return tk::mapOf({{std::string(screenshot::kState), std::string(screenshot::kStateNone)},
                    {std::string(screenshot::kReason), std::string(reason)}});
}

// The shell's download, shelf and screenshot rules, fed through the host's streams.
class ShellFilesTest : public testing::ShellCoreTest {
 protected:
  // Turns an empty stack into nullopt, so a comparison with an id fails cleanly and does not
  // dereference a missing entry.
  std::optional<std::string> topId() const {
    auto top = shell_->stack().top();
    return top ? std::optional<std::string>(top->id) : std::nullopt;
  }
  int clears() const {
    return static_cast<int>(std::count(host_.log.begin(), host_.log.end(),
                                       "call " + std::string(screenshot::kControlChannel) + " clear"));
  }
};

// The lifetime is chosen when a screenshot is new and kept for repeats. After 3 s "Screenshot A"
// would have 27 s left; sent again it is back at 30 s although the shelf now holds an item.
// "Screenshot B" is new beside that item and gets 5 s.
TEST_F(ShellFilesTest, AScreenshotGets5sBesideAShelfItemAnd30sOtherwise) {
  send(host_.screenshot, screenshotShown("Screenshot A"));
  EXPECT_EQ(shell_->stack().remainingOf("screenshot"), tk::Duration(30s)) << "before any shelf item";
  // The same screenshot again keeps its lifetime and restarts it.
  send(host_.shelf, shelfHolding("Report.pdf"));
  scheduler_.advance(3s);
  send(host_.screenshot, screenshotShown("Screenshot A"));
  EXPECT_EQ(shell_->stack().remainingOf("screenshot"), tk::Duration(30s));
  // A new one while the shelf holds an item gets 5 s.
  send(host_.screenshot, screenshotShown("Screenshot B"));
  EXPECT_EQ(shell_->stack().remainingOf("screenshot"), tk::Duration(5s));
}

// The clear call is sent by the expiry at 29 + 1 = 30 s. The further 60 s show that the expiry
// does not fire again.
TEST_F(ShellFilesTest, AnExpiredScreenshotIsClearedOnce) {
  send(host_.screenshot, screenshotShown("Screenshot A"));
  scheduler_.advance(29s);
  EXPECT_EQ(clears(), 0);
  scheduler_.advance(1s);
  EXPECT_FALSE(shell_->stack().contains("screenshot"));
  EXPECT_EQ(clears(), 1);
  scheduler_.advance(60s);
  EXPECT_EQ(clears(), 1);
}

// During an exit the card stays on the stack with the exit's length as its remaining time, 340 ms
// when deleted and 560 ms when dragged out. The 1 s advance outlasts both, so the next case starts
// without a card.
TEST_F(ShellFilesTest, AGoneScreenshotLeavesAtOnceOrPlaysItsExit) {
  struct Case {
    std::string_view reason;
    bool exitPlays;
    std::optional<tk::Duration> exitLength;
  };
  const Case cases[] = {
      {"somethingElse", false, std::nullopt},
      {screenshot::kReasonDeleted, true, 340ms},
      {screenshot::kReasonDraggedOut, true, 560ms},
  };
  for (const Case& c : cases) {
    send(host_.screenshot, screenshotShown("Screenshot A"));
    send(host_.screenshot, screenshotGone(c.reason));
    EXPECT_EQ(shell_->stack().contains("screenshot"), c.exitPlays) << c.reason;
    EXPECT_EQ(shell_->files().screenshotLeaving(), c.exitPlays) << c.reason;
    if (c.exitPlays) {
      EXPECT_EQ(shell_->stack().remainingOf("screenshot"), c.exitLength) << c.reason;
    }
    scheduler_.advance(1s);
    EXPECT_FALSE(shell_->stack().contains("screenshot")) << c.reason;
    EXPECT_FALSE(shell_->files().screenshotLeaving()) << c.reason;
  }
  // A gone event with no card shown changes nothing.
  send(host_.screenshot, screenshotGone(screenshot::kReasonDeleted));
  EXPECT_FALSE(shell_->stack().contains("screenshot"));
}

// The microphone and camera must not trigger the search for a new screenshot, and neither does a
// screen capture feed that reports false.
TEST_F(ShellFilesTest, EachPrivacyFeedDrivesItsIndicatorAndARecordingLooksForAScreenshot) {
  const std::string lookForNew = "call " + std::string(screenshot::kControlChannel) + " lookForNew";
  send(host_.microphone, true);
  send(host_.camera, true);
  EXPECT_TRUE(shell_->stack().contains("microphone-activity"));
  EXPECT_TRUE(shell_->stack().contains("camera-activity"));
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(), lookForNew), 0);
  send(host_.screenCapture, false);
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(), lookForNew), 0);
  send(host_.screenCapture, true);
  EXPECT_TRUE(shell_->stack().contains("screen-capture-activity"));
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(), lookForNew), 1);
}

// The controller is driven directly. A recording of just 100 ms leaves its banner up more than 6 s
// later, so the banner would otherwise still cover the new screenshot.
TEST_F(ShellFilesTest, AScreenshotEndsTheBannerKeptAfterAFlashOfScreenRecording) {
  PrivacyIndicatorController& screen = shell_->privacy().screenCapture();
  screen.handle(true);
  scheduler_.advance(100ms);
  screen.handle(false);
  scheduler_.advance(6s);
  ASSERT_TRUE(shell_->stack().contains("screen-capture-activity"));
  send(host_.screenshot, screenshotShown("Screenshot A"));
  EXPECT_FALSE(shell_->stack().contains("screen-capture-activity"));
  EXPECT_EQ(topId(), "screenshot");
}

// An unguarded shelf opens after 110 ms of hover, so 500 ms without opening shows the guard at
// work. If the repeated item renewed the guard after the pointer left, the last 200 ms would not
// open the card.
TEST_F(ShellFilesTest, ANewShelfItemDoesNotOpenUnderTheHoveringPointer) {
  send(host_.shelf, shelfHolding("Report.pdf"));
  ASSERT_EQ(topId(), "shelf");
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(500ms);
  EXPECT_FALSE(shell_->lifecycle().isExpanded()) << "within 10 s of the item";
  // The same item again keeps the guard as it is; leaving lifts it.
  send(host_.shelf, shelfHolding("Report.pdf"));
  shell_->lifecycle().handleHoverExit();
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(200ms);
  EXPECT_TRUE(shell_->lifecycle().isExpanded());
}

// When the guard runs out under a resting pointer the card still does not open by itself. The
// pointer leaves before "Notes.txt" arrives, because leaving afterwards would lift the new guard.
TEST_F(ShellFilesTest, AShelfItemAlsoLosesItsGuardAfter10s) {
  send(host_.shelf, shelfHolding("Report.pdf"));
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(10s);
  EXPECT_FALSE(shell_->lifecycle().isExpanded());
  shell_->lifecycle().handleHoverExit();
  send(host_.shelf, shelfHolding("Notes.txt"));
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(1s);
  EXPECT_FALSE(shell_->lifecycle().isExpanded()) << "a new name guards again";
}

// The exit before the enter lifts the new item's guard; without it the hover would not open the
// card that this test needs to see closed.
TEST_F(ShellFilesTest, AnEmptyShelfWithoutAReasonLeavesAndClosesTheCard) {
  send(host_.shelf, shelfHolding("Report.pdf"));
  shell_->lifecycle().handleHoverExit();
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(200ms);
  ASSERT_TRUE(shell_->lifecycle().isExpanded());
  send(host_.shelf, shelfEmpty());
  EXPECT_FALSE(shell_->stack().contains("shelf"));
  EXPECT_FALSE(shell_->lifecycle().isExpanded());
  EXPECT_EQ(shell_->files().heldShelfName(), std::nullopt);
}

TEST_F(ShellFilesTest, OnlyACompletedDownloadRaisesItsCard) {
  send(host_.downloads, downloadFinished(false));
  EXPECT_TRUE(shell_->stack().entries().empty()) << "failed or cancelled";
  send(host_.downloads, downloadFinished(true));
  ASSERT_TRUE(topId());
  EXPECT_TRUE(topId()->starts_with("download-complete-"));
  EXPECT_EQ(shell_->stack().remainingOf(*topId()), tk::Duration(5s));
  ASSERT_TRUE(shell_->standalone().lastDoneCard());
  EXPECT_EQ(shell_->standalone().lastDoneCard()->id, *topId());
}

// The focused task has to be set while the card is open, because the collapse is what lets it go
// and restarts its window. The card outlasts that window by up to 30 ms, hence the check at 5 s
// and again at 5030 ms.
TEST_F(ShellFilesTest, TheDownloadsCardStaysWhileATransfersWindowIsOpen) {
  send(host_.downloads, downloadsActive({"t1", "t2"}));
  ASSERT_EQ(shell_->transfers().size(), 2u);
  ShellStandalone& windows = shell_->standalone();
  windows.open("download:t2");
  // A task picked on the card and let go by the collapse refreshes the cards.
  shell_->lifecycle().handleTap();
  scheduler_.runPending();
  windows.setFocusedTaskId("download:t2");
  host_.outsideClick();
  scheduler_.runPending();
  EXPECT_TRUE(shell_->stack().contains("downloads"));
  // The collapse gave the window its 5 s again; the card goes just after.
  scheduler_.advance(5s);
  EXPECT_TRUE(shell_->stack().contains("downloads"));
  scheduler_.advance(30ms);
  EXPECT_FALSE(shell_->stack().contains("downloads"));
}

// The 60 s outlast the screenshot's 30 s, so zero clears means that its expiry was not started
// either.
TEST_F(ShellFilesTest, NoRuleActsOnceDisposed) {
  shell_->dispose();
  host_.shelf.send(shelfHolding("Report.pdf"));
  host_.screenshot.send(screenshotShown("Screenshot A"));
  host_.downloads.send(downloadFinished(true));
  scheduler_.advance(60s);
  EXPECT_TRUE(shell_->stack().entries().empty());
  EXPECT_EQ(clears(), 0);
}

TEST_F(ShellFilesTest, TheCardsCallbacksDoNothingOnceDisposed) {
  send(host_.downloads, downloadFinished(true));
  // Copied before dispose(), so that the card's callbacks can be run afterwards by mounting it in
  // a tester of its own.
  const Activity doneCard = *shell_->stack().top();
  send(host_.shelf, shelfEmpty(shelf::kReasonDeleted));
  const Activity shelfCard = *shell_->stack().top();
  ASSERT_EQ(shelfCard.id, "shelf");
  shell_->dispose();

  // The finished download's card: its button touches the card and dismisses it.
  tk::ViewTester tester(scheduler_);
  pumpActivity(tester, doneCard, true);
  ASSERT_TRUE(tester.tapSemantics("Show in Finder"));
  // The shelf card that never showed an item ends itself after its first frame.
  pumpActivity(tester, shelfCard, false);
  tester.pump(1s);
  // Replaces the shelf card with an empty view, so whatever the card does on leaving the screen
  // has happened before the checks.
  tester.pumpView(tk::SizedBox::shrink(), kPillContentSize);

  EXPECT_TRUE(shell_->stack().contains(doneCard.id));
  EXPECT_TRUE(shell_->stack().contains("shelf"));
  ASSERT_EQ(shell_->dashboard().data().tasks.size(), 1u);
  EXPECT_EQ(shell_->dashboard().data().tasks.front()->id(), "download-done:0");
}

// The same rules on screen.
class ShellFilesViewTest : public testing::ShellViewTest {};

TEST_F(ShellFilesViewTest, AnEmptyShelfWhoseCardWasNeverShownDoesNotStay) {
  host_.shelf.send(shelfEmpty(shelf::kReasonDeleted));
  tester_.pump(1ms);
  tester_.pump(2s);
  EXPECT_FALSE(shell_->stack().contains("shelf"));
}

// A listed task would keep the dashboard on the stack, so an empty stack means that the button
// removed the download's tile as well as its card.
TEST_F(ShellFilesViewTest, ShowingAFinishedDownloadInTheFileManagerClosesItsCard) {
  host_.downloads.send(downloadFinished(true));
  tester_.pump(100ms);
  expand();
  ASSERT_TRUE(shell_->lifecycle().isExpanded());
  ASSERT_TRUE(tester_.tapSemantics("Show in Finder"));
  tester_.pump(1s);
  EXPECT_TRUE(shell_->stack().entries().empty());
  EXPECT_FALSE(shell_->lifecycle().isExpanded());
}

// At 100 ms the 340 ms exit is still playing: the card is on the stack but its countdown stroke
// must already be gone.
TEST_F(ShellFilesViewTest, TheCountdownStrokeGoesWhileTheScreenshotLeaves) {
  host_.screenshot.send(screenshotShown("Screenshot A"));
  tester_.pump(100ms);
  EXPECT_EQ(tester_.findAllOfType<PerimeterTimer>().size(), 1u);
  host_.screenshot.send(screenshotGone(screenshot::kReasonDeleted));
  tester_.pump(100ms);
  ASSERT_TRUE(shell_->stack().contains("screenshot"));
  EXPECT_TRUE(tester_.findAllOfType<PerimeterTimer>().empty());
}

}  // namespace
}  // namespace ui
