/*
 * Tests the tile for running and finished downloads: byte and percent texts, the styled meta line,
 * the progress and hold bars, and the buttons. Requests to pause, cancel, resume or reveal cross a
 * message bus to a fake host and end up in sent_; the local callbacks for auto-collapse, hovering
 * and dismissal end up in log_. Requests therefore need a pump before they can be read, while log_
 * fills as the callbacks run. The hover tests rely on each hold being matched by exactly one
 * release.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_downloads.h"

#include <gtest/gtest.h>

#include "channels/downloads_keys.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text_runs.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// The completed units follow from the fraction of 4,000,000 bytes, so the percent and the size
// text agree: 0.29 gives 1,160,000 bytes, shown as 1.1 of 3.8 MB. The transfer can be paused and
// cancelled unless a test says otherwise.
DownloadTransfer transfer(double fraction, bool paused = false, bool indeterminate = false) {
  return DownloadTransfer{.id = "d1",
                          .name = "report.pdf",
                          .operation = TransferOperation::downloading,
                          .fraction = fraction,
                          .indeterminate = indeterminate,
                          .completedUnits = static_cast<std::int64_t>(fraction * 4'000'000),
                          .totalUnits = 4'000'000,
                          .isPausable = true,
                          .isPaused = paused,
                          .isCancellable = true};
}

class DownloadTileTest : public ::testing::Test {
 protected:
  DownloadTileTest() : bus_(tester_.scheduler()), control_(bus_.host(), std::string(downloads::kControlChannel)) {
    setUiMessenger(&bus_.ui());
    control_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      // The file icon look-ups are answered with nothing; only the requests are logged.
      if (call.method != "fileIcon") {
        // The entry is the method and its text argument, as in "pause d1"; an argument that is not
        // a string leaves only the method and a space.
        sent_.push_back(call.method + " " + (call.arguments.isString() ? *call.arguments.toString() : std::string()));
      }
      result.success();
    });
    actions_->startAutoCollapse = [this] { log_.push_back("autoCollapse"); };
    // A hover becomes "hold" and its end "release", so the log shows whether the two are paired.
    actions_->hoverDone = [this](const DownloadDoneTask&, bool hovering) {
      log_.push_back(hovering ? "hold" : "release");
    };
    actions_->dismissDone = [this](const DownloadDoneTask& task) { log_.push_back("dismiss " + task.id()); };
  }
  // A tile removed while hovered still reports its release, so it must go while log_ and the
  // messenger are alive. Left to the destructor of tester_, which runs last, it would write into a
  // destroyed log.
  ~DownloadTileTest() override {
    tester_.pumpView(tk::SizedBox::shrink(), {348, 124});
    control_.setMethodCallHandler(nullptr);
    setUiMessenger(nullptr);
  }

  DashboardTaskPtr running(DownloadTransfer t) {
    return std::make_shared<DownloadTask>(tester_.scheduler().now(), std::move(t));
  }
  // A missing path, size or kind stands for a finished download about which that detail is
  // unknown.
  DashboardTaskPtr done(std::optional<std::string> path, std::optional<std::int64_t> size,
                        std::optional<std::string> kind = std::nullopt) {
    return std::make_shared<DownloadDoneTask>(
        tester_.scheduler().now(),
        DownloadDoneTask::Fields{.doneId = "4", .name = "archive.zip", .operation = TransferOperation::downloading,
                                 .path = std::move(path), .sizeBytes = size, .fileKind = std::move(kind)});
  }
  void showTile(const DashboardTaskPtr& task, TileSize size, double width = 348) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(),
                                         tk::make<TileCorners>(false, false, false, downloadTile(task, size, actions_, width))),
                     {348, 124});
  }

  tk::ViewTester tester_;
  tk::MessageBus bus_;
  tk::MethodChannel control_;
  std::vector<std::string> sent_;
  std::vector<std::string> log_;
  std::shared_ptr<DashboardActions> actions_ = std::make_shared<DashboardActions>(*DashboardActions::none());
};

TEST(CompactBytesTest, SharesTheTotalsUnit) {
  const struct {
    std::int64_t done;
    std::int64_t total;
    const char* text;
  } cases[] = {{500, 900, "500 of 900 B"},
               {5 * 1024 * 1024, 200 * 1024 * 1024, "5 of 200 MB"},
               {512 * 1024, 2 * 1024 * 1024, "0.5 of 2.0 MB"},
               {1536 * 1024, 4089446, "1.5 of 3.9 MB"}};
  // The total picks the unit and the decimals for both numbers. 512 KB of 2 MB reads 0.5 of 2.0
  // MB, while a total of 200 MB drops the decimals; 4089446 / 1048576 is 3.9.
  for (const auto& c : cases) EXPECT_EQ(compactBytes(c.done, c.total), c.text);
}

// 0.29 * 100 is 28.999999999999996 in floating point, so a bare floor would say 28. Yet 0.999 must
// stay at 99, because 100 is kept for a complete transfer.
TEST_F(DownloadTileTest, PercentFloorsWithoutLosingWholeNumbers) {
  const struct {
    double fraction;
    const char* label;
  } cases[] = {{0.29, "Downloading report.pdf, 29 percent."},
               {0.999, "Downloading report.pdf, 99 percent."},
               {1.0, "Downloading report.pdf, 100 percent."}};
  for (const auto& c : cases) {
    showTile(running(transfer(c.fraction)), TileSize::full);
    EXPECT_TRUE(tester_.hasSemanticsLabel(c.label)) << c.fraction;
  }
  showTile(running(transfer(0.29)), TileSize::primary);
  EXPECT_TRUE(tester_.hasText(" · 29%"));
  EXPECT_TRUE(tester_.hasText("1.1 of 3.8 MB"));
}

// The meta line's parts keep their own looks: "Paused" muted, the percent
// semibold in the progress colour, the rest in the line's grey.
TEST_F(DownloadTileTest, TheMetaLineDrawsEachPartInItsStyle) {
  const QColor muted = tk::argb(0xFF8E8E93), grey = tk::argb(0xFFA1A1AA), blue = tk::argb(0xFF38BDF8);
  struct Look {
    QString text;
    QColor color;
    int weight;
  };
  // One tile with the exact runs its meta line must consist of, in drawing order.
  struct Case {
    const char* name;
    TileSize size;
    bool paused;
    std::vector<Look> runs;  // the last run is checked by its start only
  };
  const Case cases[] = {
      {"full, running", TileSize::full, false, {{"42%", blue, 600}, {" · ", grey, 500}}},
      {"full, paused", TileSize::full, true, {{"Paused", muted, 500}, {" · ", grey, 500}, {"42%", grey, 600},
                                              {" · ", grey, 500}}},
      {"primary, paused", TileSize::primary, true, {{"Paused", muted, 400}, {" · 1.6 of 3.8 MB", grey, 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showTile(running(transfer(0.42, c.paused)), c.size);
    const auto lines = tester_.findAllOfType<tk::TextRuns>();
    // Fatal, because the next line reads the first entry; the same holds for the run count before
    // the loop indexes both lists.
    ASSERT_EQ(lines.size(), 1u);
    const auto& runs = static_cast<const tk::TextRuns&>(*lines.front()->view()).runs;
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(i);
      // The last run of a full tile carries on with text that this test leaves open, so only its
      // start is compared.
      if (i + 1 < runs.size()) EXPECT_EQ(runs[i].text, c.runs[i].text);
      else EXPECT_TRUE(runs[i].text.startsWith(c.runs[i].text)) << runs[i].text.toStdString();
      EXPECT_EQ(runs[i].style.color, c.runs[i].color);
      EXPECT_EQ(runs[i].style.weight, c.runs[i].weight);
      EXPECT_TRUE(runs[i].style.tabularFigures);
    }
  }
}

TEST_F(DownloadTileTest, PausedAndIndeterminateTransfers) {
  showTile(running(transfer(0.4, true)), TileSize::secondary);
  EXPECT_TRUE(tester_.hasText(" · Paused"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Resume download"));
  // One frame passes first, so that a frame asked for by the layout itself does not count as
  // movement.
  tester_.pump(16ms);
  EXPECT_FALSE(tester_.hasScheduledFrame()) << "a paused bar stands still";

  // With an unknown size the fraction means nothing, so neither the text nor the spoken label
  // gives a percent.
  showTile(running(transfer(0, false, true)), TileSize::full);
  EXPECT_TRUE(tester_.hasText("Downloading · Unknown size"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Downloading report.pdf."));
  tester_.pump(16ms);
  EXPECT_TRUE(tester_.hasScheduledFrame()) << "the unknown share sweeps";

  showTile(running(transfer(0, true, true)), TileSize::full);
  EXPECT_TRUE(tester_.hasText("Paused · Downloading · Unknown size"));
}

// The buttons come and go ahead of the bar (a transfer that can no longer be
// paused or cancelled): the bar's element and its sweep stay.
TEST_F(DownloadTileTest, TheBarKeepsItsSweepWhenTheButtonsGo) {
  for (const TileSize size : {TileSize::full, TileSize::primary, TileSize::secondary}) {
    SCOPED_TRACE(static_cast<int>(size));
    // Clears the window, so each size starts with a new bar instead of inheriting the last one's.
    tester_.pumpView(tk::SizedBox::shrink(), {348, 124});
    showTile(running(transfer(0, false, true)), size);
    // Lets the sweep get under way, so there is progress to lose.
    tester_.pump(300ms);
    const tk::Element* bar = tester_.find(tk::Key("dashboard-tile-bar"));
    ASSERT_NE(bar, nullptr);
    DownloadTransfer fixed = transfer(0, false, true);
    fixed.isPausable = false;
    fixed.isCancellable = false;
    showTile(running(fixed), size);
    // The same element means its state, and with it the sweep, was carried over; a rebuilt bar
    // would start from the beginning.
    EXPECT_EQ(tester_.find(tk::Key("dashboard-tile-bar")), bar);
  }
}

TEST_F(DownloadTileTest, ButtonsSendTheirRequestsThenRestartAutoCollapse) {
  showTile(running(transfer(0.5)), TileSize::full);
  EXPECT_NE(tester_.find(tk::Key("dashboard-tile-pause-resume")), nullptr);
  EXPECT_NE(tester_.find(tk::Key("dashboard-tile-cancel")), nullptr);
  EXPECT_NE(tester_.find(tk::Key("dashboard-tile-bar")), nullptr);
  ASSERT_TRUE(tester_.tapSemantics("Pause download"));
  ASSERT_TRUE(tester_.tapSemantics("Cancel download"));
  showTile(running(transfer(0.5, true)), TileSize::full);
  ASSERT_TRUE(tester_.tapSemantics("Resume download"));
  // The three requests are still on their way across the bus until the scheduler runs.
  tester_.pump(10ms);
  EXPECT_EQ(sent_, (std::vector<std::string>{"pause d1", "cancel d1", "resume d1"}));
  EXPECT_EQ(log_, (std::vector<std::string>{"autoCollapse", "autoCollapse", "autoCollapse"}));
}

TEST_F(DownloadTileTest, FinishedTileDetailAndFinder) {
  showTile(done("/tmp/archive.zip", 1536, "zip archive"), TileSize::full);
  // 1536 bytes are 1.5 KB, rounded to 2 KB, and the kind is shown with capitals. The spoken label
  // leaves the kind out.
  EXPECT_TRUE(tester_.hasText("2 KB · Zip Archive"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Downloaded · 2 KB. archive.zip."));
  ASSERT_TRUE(tester_.tapSemantics("Show in Finder"));
  tester_.pump(10ms);
  EXPECT_EQ(sent_, (std::vector<std::string>{"reveal /tmp/archive.zip"}));
  // Showing the file also dismisses the finished tile, after the auto-collapse has been restarted.
  EXPECT_EQ(log_, (std::vector<std::string>{"autoCollapse", "dismiss download-done:4"}));

  // Without a path there is nothing to reveal, so the button is gone.
  showTile(done(std::nullopt, std::nullopt), TileSize::secondary);
  EXPECT_TRUE(tester_.hasText(" · Downloaded"));
  EXPECT_FALSE(tester_.hasSemanticsLabel("Show in Finder"));
}

TEST_F(DownloadTileTest, HoldBarStandsStillWhileHovered) {
  showTile(done("/tmp/archive.zip", 1536), TileSize::full);
  const auto* hold = tester_.find(tk::Key("dashboard-tile-hold"));
  ASSERT_NE(hold, nullptr);
  // Measures the hold bar from the painted picture: it walks right in steps of one point, just
  // above the tile's bottom edge, until the green ends or the right edge is near.
  const auto greenUpTo = [&] {
    const QImage image = tester_.paint(1.0);
    // From beyond the rounded corner to where the green ends.
    double x = 14;
    while (x < 347 && tk::ViewTester::colorAt(image, {x + 0.5, 96.5}).green() > 150) x += 1;
    return x;
  };
  tester_.pump(1000ms);
  const double before = greenUpTo();
  tester_.hover({200, 50});
  // Two seconds take more than 100 points off the bar, so ten seconds without the hold would have
  // emptied a tile 348 wide.
  tester_.pump(10s);
  EXPECT_NEAR(greenUpTo(), before, 2);
  tester_.exitWindow();
  tester_.pump(2000ms);
  // The countdown goes on from where it was held once the pointer leaves.
  EXPECT_LT(greenUpTo(), before - 100);
  EXPECT_EQ(log_, (std::vector<std::string>{"hold", "release"}));
}

TEST_F(DownloadTileTest, AHoveredFinishedTileThatGoesFromUnderThePointerReleasesItsCountdown) {
  // The tile leaves without the pointer leaving it (the card collapses under
  // a banner, or the deck gives the tile a new identity): no exit arrives.
  showTile(done("/tmp/archive.zip", 1536), TileSize::full);
  tester_.hover({200, 50});
  // Removing the tile must send the release itself, or the download's countdown would stay held
  // for good.
  tester_.pumpView(tk::SizedBox::shrink(), {348, 124});
  EXPECT_EQ(log_, (std::vector<std::string>{"hold", "release"}));

  // One the pointer has left already releases nothing more.
  tester_.exitWindow();
  // Starts the second case with an empty log, so that a second release at removal would show up as
  // a third entry.
  log_.clear();
  showTile(done("/tmp/archive.zip", 1536), TileSize::full);
  tester_.hover({200, 50});
  tester_.exitWindow();
  tester_.pumpView(tk::SizedBox::shrink(), {348, 124});
  EXPECT_EQ(log_, (std::vector<std::string>{"hold", "release"}));
}

TEST_F(DownloadTileTest, OtherTasksGetEmptyBoxes) {
  const auto call = std::make_shared<CallTask>(tester_.scheduler().now(), CallEvent{.id = "c"});
  showTile(call, TileSize::secondary, 278);
  EXPECT_EQ(tester_.rectOf(tester_.findOfType<tk::SizedBox>()).size(), QSizeF(278, 40));
  // Duplicating shares the word "Copied", and an operation of no known sort is simply "Done".
  EXPECT_EQ(transferPastTense(TransferOperation::duplicating), "Copied");
  EXPECT_EQ(transferPastTense(TransferOperation::other), "Done");
}

}  // namespace
}  // namespace ui
