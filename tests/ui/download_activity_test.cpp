/*
 * Tests the download cards, from the record that is built to the text, icons and buttons it shows
 * and the messages its buttons send. The fixture plays the host: it answers calls on the control
 * channel and writes them, together with the touch and dismiss callbacks, into one log, so their
 * order can be compared. Views are pumped in pill or card size, and time moves on a manual clock.
 * Replies wait in the scheduler's queue, so a test settles before it reads anything that depends
 * on the host.
 */
#include "ui/providers/download_activity.h"

#include <gtest/gtest.h>

#include "channels/downloads_keys.h"
#include "tests/ui/activity_mount.h"
#include "tests/ui/png_bytes.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text.h"
#include "toolkit/views/image_view.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

DownloadTransfer transfer(std::string id, std::string name, double fraction) {
  DownloadTransfer t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.operation = TransferOperation::downloading;
  t.fraction = fraction;
  // Left at 0 on purpose of the checks: the card's "4.2 MB of 10.0 MB" follows from the fraction,
  // 0.42 of the 10 MB total.
  t.completedUnits = 0;
  t.totalUnits = 10 * 1024 * 1024;
  // One and a half minutes, which the card shows as "2 min left".
  t.secondsRemaining = 90;
  t.isPausable = true;
  t.isCancellable = true;
  return t;
}

class DownloadCardTest : public ::testing::Test {
 protected:
  // The members are built in the order they are declared: the tester and the bus take the
  // scheduler, and the control channel takes the bus's host end, so moving a declaration could
  // hand out an object that does not exist yet.
  DownloadCardTest() : tester_(scheduler_), bus_(scheduler_), control_(bus_.host(), std::string(downloads::kControlChannel)) {
    setUiMessenger(&bus_.ui());
    control_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      // A line is the method, a space and the arguments in debug form, where strings keep their
      // quotes: pause "t1". A call without arguments ends in null.
      log_.push_back(call.method + " " + call.arguments.debugString());
      // Answers with an image for the lower-case "png" alone; other calls succeed with no value,
      // which the cards have to treat as having no icon.
      if (call.method == "fileIcon" && call.arguments == tk::Value("png")) {
        result.success(tk::Value(pngBytes(8, 8)));
      } else {
        result.success();
      }
    });
  }
  ~DownloadCardTest() override {
    // The handler captures this, and the messenger points into the bus, so both are detached
    // before the members are destroyed.
    control_.setMethodCallHandler(nullptr);
    setUiMessenger(nullptr);
  }

  void showTransfers(std::vector<DownloadTransfer> transfers, bool expanded) {
    // The touch goes into the same log as the channel calls, which makes their relative order
    // visible.
    pumpActivity(tester_, buildDownloadActivity(std::move(transfers), [this] { log_.push_back("touch"); }), expanded);
  }

  void settle() {
    // Delivers the queued calls and replies first, then draws, so that the frame is built from
    // what the host answered.
    scheduler_.runPending();
    tester_.pump();
  }

  // The whole percent in the first text that ends in "%", or -1.
  int shownPercent() const {
    for (tk::Element* e : tester_.findAllOfType<tk::Text>()) {
      const QString text = static_cast<const tk::Text&>(*e->view()).text;
      // Takes what follows the last space and drops the sign: "2 min left · 42%" gives "42%", then
      // 42.
      if (text.endsWith('%')) return text.section(' ', -1).chopped(1).toInt();
    }
    return -1;
  }

  // Looks for a part of a text, so that a test can rule out a word or separator wherever it might
  // stand.
  bool hasTextContaining(const QString& part) const {
    for (tk::Element* e : tester_.findAllOfType<tk::Text>())
      if (static_cast<const tk::Text&>(*e->view()).text.contains(part)) return true;
    return false;
  }

  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
  tk::MessageBus bus_;
  tk::MethodChannel control_;
  std::vector<std::string> log_;
};

TEST_F(DownloadCardTest, TheRecordsOfBothCards) {
  const Activity downloads = buildDownloadActivity({transfer("a", "a.zip", 0.1)}, {});
  EXPECT_EQ(downloads.id, "downloads");
  EXPECT_EQ(downloads.priority, ActivityPriority::alert);
  // A running download has no set lifetime, while the completion card below has five seconds.
  EXPECT_FALSE(downloads.lifetime);
  EXPECT_TRUE(downloads.expandable && downloads.showsHoldCue);

  // Built twice from identical arguments: the ids must still differ, so that two finished files of
  // one name do not count as one activity.
  const Activity first = buildDownloadCompleteActivity({}, "a.zip", {}, {}, TransferOperation::downloading, {}, {});
  const Activity second = buildDownloadCompleteActivity({}, "a.zip", {}, {}, TransferOperation::downloading, {}, {});
  // rfind from position 0 matches at the very start or not at all, so this is a prefix test.
  EXPECT_EQ(first.id.rfind("download-complete-", 0), 0u);
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(first.priority, ActivityPriority::alert);
  EXPECT_EQ(first.lifetime, std::chrono::seconds(5));
  EXPECT_TRUE(first.expandable && first.showsHoldCue);
}

TEST_F(DownloadCardTest, ASingleTransferShowsItsDetailsAndButtons) {
  showTransfers({transfer("t1", "Report.pdf", 0.42)}, true);
  EXPECT_TRUE(tester_.pumpAndSettle()) << "a known fraction draws no frames while it stays";
  EXPECT_TRUE(tester_.hasText("Downloading"));
  EXPECT_TRUE(tester_.hasText("Report.pdf"));
  EXPECT_TRUE(tester_.hasText("4.2 MB of 10.0 MB"));
  EXPECT_TRUE(tester_.hasText("2 min left · 42%"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Pause download"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Cancel download"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Downloading Report.pdf."));
  EXPECT_EQ(shownIconNames(tester_), (std::vector<QString>{"arrow_downward", "pause", "close"}));

  showTransfers({transfer("t1", "Report.pdf", 0.42)}, false);
  EXPECT_TRUE(tester_.hasText("42%"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Report.pdf, 42 percent."));
}

TEST_F(DownloadCardTest, TwoTransfersShowOneAggregateWithoutButtonsOrTimeLeft) {
  DownloadTransfer unknown = transfer("t2", "b.iso", 0.9);
  // The fraction of 0.9 stays in the record but must not be counted. Averaged in, it would give
  // 70%; the expected 50% comes from the first transfer alone.
  unknown.indeterminate = true;
  showTransfers({transfer("t1", "a.zip", 0.5), unknown}, true);
  EXPECT_TRUE(tester_.hasText("2 transfers"));
  EXPECT_TRUE(tester_.hasText("Transferring"));
  EXPECT_TRUE(tester_.hasText("a.zip, b.iso"));
  EXPECT_TRUE(tester_.hasText("50%"));
  EXPECT_FALSE(hasTextContaining("left"));
  EXPECT_FALSE(tester_.hasSemanticsLabel("Pause download"));
  EXPECT_FALSE(tester_.hasSemanticsLabel("Cancel download"));
  EXPECT_EQ(shownIconNames(tester_), (std::vector<QString>{"swap_vert"}));
}

// The names line of the aggregate is joined only as far as it can show: for
// any count, what is laid out in the card's width (the kept text, its
// ellipsis and its width) is what the line of every name would show.
TEST_F(DownloadCardTest, ManyTransfersShowTheSameNamesLineAsAllNamesJoined) {
  for (int count : {2, 3, 12, 40, 1000}) {
    std::vector<DownloadTransfer> transfers;
    QStringList names;
    for (int i = 0; i < count; ++i) {
      // Wide and narrow names, and one of combining marks that take no room.
      const std::string name = i % 3 == 0   ? "WWW Mockups " + std::to_string(i) + ".sketch"
                               : i % 3 == 1 ? "i" + std::to_string(i)
                                            : "e\u0301\u0301\u0301.txt";
      transfers.push_back(transfer("t" + std::to_string(i), name, 0.5));
      names << QString::fromStdString(name);
    }
    showTransfers(transfers, true);
    const QString all = names.join(", ");
    tk::Element* line = nullptr;
    // The line is recognised as a beginning of the full joined string. Since an empty text is a
    // beginning of everything, it must also contain the first name.
    for (tk::Element* e : tester_.findAllOfType<tk::Text>())
      if (all.startsWith(static_cast<const tk::Text&>(*e->view()).text) &&
          static_cast<const tk::Text&>(*e->view()).text.contains(names.front()))
        line = e;
    ASSERT_NE(line, nullptr) << count;
    const tk::Text& shown = static_cast<const tk::Text&>(*line->view());
    // Up to three names are expected in full, with nothing left out before the layout.
    if (count <= 3) {
      EXPECT_EQ(shown.text, all);
    }
    const double width = tester_.rectOf(line).width();
    // Both strings go through the same layout in the card's real width, so a line that was joined
    // too short shows up as a different text, width or truncated flag.
    const tk::TextLines built = tk::layoutText(shown.text, shown.style, width, 1, true);
    const tk::TextLines whole = tk::layoutText(all, shown.style, width, 1, true);
    ASSERT_EQ(built.lines.size(), 1u) << count;
    ASSERT_EQ(whole.lines.size(), 1u) << count;
    EXPECT_EQ(built.lines[0].text, whole.lines[0].text) << count;
    EXPECT_EQ(built.lines[0].width, whole.lines[0].width) << count;
    EXPECT_EQ(built.truncated, whole.truncated) << count;
    // Without this check a card that joined a thousand names would pass as well, since the layouts
    // would agree; under a tenth of the full length shows that the joining stopped early.
    if (count == 1000) {
      EXPECT_LT(shown.text.size(), all.size() / 10);
    }
  }
}

TEST_F(DownloadCardTest, PausedIndeterminateAndButtonlessTransfers) {
  DownloadTransfer paused = transfer("t1", "a.zip", 0.3);
  // The 90 seconds are still set, yet a paused transfer shows "Paused" in place of the time left.
  paused.isPaused = true;
  showTransfers({paused}, true);
  EXPECT_TRUE(tester_.hasText("Paused · 30%"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Resume download"));
  EXPECT_EQ(shownIconNames(tester_), (std::vector<QString>{"arrow_downward", "play_arrow", "close"}));
  showTransfers({paused}, false);
  EXPECT_TRUE(tester_.hasSemanticsLabel("a.zip, paused."));

  DownloadTransfer unknown = transfer("t1", "a.zip", 0.3);
  unknown.indeterminate = true;
  unknown.secondsRemaining.reset();
  showTransfers({unknown}, true);
  EXPECT_TRUE(tester_.hasText("Size unknown"));
  // The fraction of 0.3 is still in the record, so -1 proves that the card does not show a percent
  // it cannot know.
  EXPECT_EQ(shownPercent(), -1);
  showTransfers({unknown}, false);
  EXPECT_TRUE(tester_.hasSemanticsLabel("a.zip, in progress."));

  DownloadTransfer fixed = transfer("t1", "a.zip", 0.3);
  fixed.isPausable = false;
  fixed.isCancellable = false;
  showTransfers({fixed}, true);
  // Without either permission both button icons go, and the direction arrow is left alone.
  EXPECT_EQ(shownIconNames(tester_), (std::vector<QString>{"arrow_downward"}));
}

TEST_F(DownloadCardTest, TheFileIconReplacesTheFallbackOnceTheHostAnswers) {
  // The upper-case ending matters: the handler knows "png" only in lower case, so the image
  // appears only if the card lowers the case before asking.
  showTransfers({transfer("t1", "photo.PNG", 0.2)}, false);
  settle();
  EXPECT_TRUE(shownIconNames(tester_).empty());
  EXPECT_EQ(tester_.findAllOfType<tk::Image>().size(), 1u);
  // The id is unchanged and just the name differs, so an icon remembered by id would wrongly stay
  // on screen.
  showTransfers({transfer("t1", "notes.txt", 0.2)}, false);
  settle();
  EXPECT_TRUE(tester_.findAllOfType<tk::Image>().empty());
  EXPECT_EQ(shownIconNames(tester_), (std::vector<QString>{"arrow_downward"})) << "a new name asks anew; no icon for txt";
}

TEST_F(DownloadCardTest, AnEmptyListShowsNothing) {
  showTransfers({}, true);
  EXPECT_TRUE(tester_.findAllOfType<tk::Text>().empty());
}

TEST_F(DownloadCardTest, EachButtonSendsItsMethodWithTheIdThenTouches) {
  DownloadTransfer paused = transfer("t1", "a.zip", 0.3);
  paused.isPaused = true;
  const std::pair<DownloadTransfer, const char*> cases[] = {
      {transfer("t1", "a.zip", 0.3), "Pause download"},
      {paused, "Resume download"},
      {transfer("t1", "a.zip", 0.3), "Cancel download"},
  };
  // Matched to the cases by index, so the two lists must keep the same order.
  const char* sent[] = {"pause \"t1\"", "resume \"t1\"", "cancel \"t1\""};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    showTransfers({cases[i].first}, true);
    settle();
    // Mounting the card may already have asked for a file icon; clearing after the settle leaves
    // just what the tap causes.
    log_.clear();
    ASSERT_TRUE(tester_.tapSemantics(cases[i].second)) << cases[i].second;
    settle();
    // The touch is a direct call and is logged at once. The method call reaches the host when the
    // queue runs in settle, so it stands second here even if it was sent first.
    EXPECT_EQ(log_, (std::vector<std::string>{"touch", sent[i]})) << cases[i].second;
  }
}

TEST_F(DownloadCardTest, TheShownFractionGlidesAtThePaceOfTheUpdates) {
  struct Case {
    int sinceMs;
    int expectedMs;
  };
  // The glide lasts as long as the gap since the previous update, within bounds: a gap of 800 is
  // used as it is, 100 is raised to 250 and 3000 is cut to 1500.
  for (const Case& c : {Case{800, 800}, Case{100, 250}, Case{3000, 1500}}) {
    // Takes the previous case's card away, so that the next one starts from 0 and not from a glide
    // out of 100.
    tester_.pumpView(tk::SizedBox::shrink());
    showTransfers({transfer("t1", "a.zip", 0.0)}, false);
    EXPECT_EQ(shownPercent(), 0);
    tester_.pump(tk::milliseconds(c.sinceMs));
    showTransfers({transfer("t1", "a.zip", 1.0)}, false);
    tester_.pump(tk::milliseconds(c.expectedMs / 2));
    EXPECT_NEAR(shownPercent(), 50, 3) << c.sinceMs;
    // Stops 20 before the expected end, and the pump after the check goes 20 past it. For 250 that
    // is 125 + 105 = 230, then 270, which pins the length of the glide from both sides.
    tester_.pump(tk::milliseconds(c.expectedMs / 2 - 20));
    EXPECT_LT(shownPercent(), 100) << c.sinceMs;
    tester_.pump(tk::milliseconds(40));
    EXPECT_EQ(shownPercent(), 100) << c.sinceMs;
  }
}

TEST_F(DownloadCardTest, TheFirstValueShowsAtOnce) {
  // With no earlier value to glide from, 64 has to be there in the first frame.
  showTransfers({transfer("t1", "a.zip", 0.64)}, false);
  EXPECT_EQ(shownPercent(), 64);
}

class DownloadCompleteTest : public DownloadCardTest {
 protected:
  // The path and size may be left out; the name is fixed, and dismissals go into the log beside
  // the touches.
  void showComplete(std::optional<std::string> kind, std::optional<std::string> path,
                    std::optional<std::int64_t> size, bool expanded = true) {
    pumpActivity(tester_,
                 buildDownloadCompleteActivity(
                     std::move(kind), "Report.zip", [this] { log_.push_back("touch"); },
                     [this] { log_.push_back("dismiss"); }, TransferOperation::downloading, std::move(path), size),
                 expanded);
  }
};

TEST_F(DownloadCompleteTest, ShowsTheHeadlineNameDetailAndButton) {
  showComplete("zip archive", "/home/u/Report.zip", 1536);
  EXPECT_TRUE(tester_.hasText("Download Complete"));
  EXPECT_TRUE(tester_.hasText("Report.zip"));
  // 1536 bytes are one and a half KB and show as 2; the kind's words get capitals.
  EXPECT_TRUE(tester_.hasText("2 KB · Zip Archive"));
  EXPECT_TRUE(tester_.hasText("Show in Finder"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Download Complete. Report.zip."));

  // Without a path there is nothing to reveal, so the button goes, and without size and kind the
  // detail line's separator must not be left behind.
  showComplete({}, {}, {});
  EXPECT_TRUE(tester_.hasText("Report.zip"));
  EXPECT_FALSE(tester_.hasText("Show in Finder"));
  EXPECT_FALSE(hasTextContaining("·"));

  showComplete("zip archive", "/home/u/Report.zip", 1536, false);
  EXPECT_TRUE(tester_.hasText("Download Complete"));
  EXPECT_FALSE(tester_.hasText("Show in Finder"));
}

TEST_F(DownloadCompleteTest, ShowInFinderRevealsTouchesAndDismissesAfter600MsEvenWhenTheCardHasGone) {
  for (bool removeCard : {false, true}) {
    std::vector<tk::MonoTime> dismissed;
    pumpActivity(tester_,
                 buildDownloadCompleteActivity(
                     {}, "Report.zip", [this] { log_.push_back("touch"); },
                     [&] { dismissed.push_back(scheduler_.monotonicNow()); }, TransferOperation::downloading,
                     "/home/u/Report.zip", {}),
                 true);
    settle();
    log_.clear();
    ASSERT_TRUE(tester_.tapSemantics("Show in Finder"));
    const tk::MonoTime tapped = scheduler_.monotonicNow();
    settle();
    EXPECT_EQ(log_, (std::vector<std::string>{"touch", "reveal \"/home/u/Report.zip\""}));
    // The card is taken away while the 600 are still running, so the pending dismissal must not
    // depend on the card's state being alive.
    if (removeCard) tester_.pumpView(tk::SizedBox::shrink());
    // Well past 600, so a second dismissal would be recorded too and fail the count.
    tester_.pump(tk::milliseconds(2000));
    ASSERT_EQ(dismissed.size(), 1u) << removeCard;
    EXPECT_EQ(dismissed[0] - tapped, tk::milliseconds(600)) << removeCard;
    // The callback captures this turn's dismissed list by reference, so the card that holds it
    // goes before the list does.
    tester_.pumpView(tk::SizedBox::shrink());
  }
}

TEST_F(DownloadCompleteTest, TheFinderIconShowsOnceTheHostAnswers) {
  showComplete({}, "/home/u/Report.zip", {});
  settle();
  // The request carries no arguments, hence the null. The handler's answer holds no image, so
  // folder_open is the icon expected below.
  EXPECT_NE(std::find(log_.begin(), log_.end(), "finderIcon null"), log_.end());
  std::vector<QString> icons = shownIconNames(tester_);
  EXPECT_NE(std::find(icons.begin(), icons.end(), "folder_open"), icons.end());
}

}  // namespace
}  // namespace ui
