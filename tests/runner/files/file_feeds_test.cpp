// The UI layer's file feeds and controls against the host's file sources on
// their simulated backends, on one messenger through the real codec.
#include <gtest/gtest.h>

#include <QImage>
#include <thread>

#include "file_sources_fixture.h"
#include "macos/Runner/files/DownloadProgressChannel.h"
#include "ui/providers/files/download_provider.h"
#include "ui/providers/files/screenshot_provider.h"
#include "ui/providers/files/shelf_provider.h"
#include "ui/ui_messenger.h"

namespace runner {
namespace {

// Subscribes to the three UI feeds through the provider layer and keeps every record they deliver,
// newest last. Tests act on the simulated backends, wait until a matching record has arrived, and
// then call the UI controls to check the way back to the host.
class FileFeedsTest : public FileSourcesTest {
 protected:
  void SetUp() override {
    // Files carry real birth times; the clock starts at the real time.
    scheduler.setWallTime(tk::WallTime(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())));
    // Comes after the clock is set, so the sources start watching at real time and new files don't
    // look older than the start.
    FileSourcesTest::SetUp();
    // The providers take no messenger argument, so it must be set before the first updates() call.
    ui::setUiMessenger(&uiMessenger());
    subscriptions_.push_back(ui::DownloadProvider::updates().listen(
        tk::Observer<ui::DownloadEvent>{[this](const ui::DownloadEvent& e) { transfers.push_back(e); }, {}, {}}));
    subscriptions_.push_back(ui::ShelfProvider::updates().listen(
        tk::Observer<ui::ShelfSnapshot>{[this](const ui::ShelfSnapshot& s) { shelf.push_back(s); }, {}, {}}));
    subscriptions_.push_back(ui::ScreenshotProvider::updates().listen(
        tk::Observer<ui::ScreenshotSnapshot>{[this](const ui::ScreenshotSnapshot& s) { screenshots.push_back(s); }, {}, {}}));
    // Lets the three listen calls reach the host before a test changes anything.
    scheduler.runPending();
  }
  void TearDown() override {
    // Subscriptions go first and the loop runs once more while the messenger is still set, so that
    // the cancellations can be delivered. The messenger is then cleared because it belongs to this
    // test's host.
    subscriptions_.clear();
    scheduler.runPending();
    ui::setUiMessenger(nullptr);
  }

  std::vector<ui::DownloadEvent> transfers;
  std::vector<ui::ShelfSnapshot> shelf;
  std::vector<ui::ScreenshotSnapshot> screenshots;

 private:
  // Declared after the vectors that the callbacks fill, so it is destroyed before them.
  std::vector<tk::Subscription> subscriptions_;
};

TEST_F(FileFeedsTest, ATransferArrivesAsARecord) {
  platform::TransferProgress::State state;
  state.fileUrl = userFolders.downloads / "report.pdf";
  state.fileOperationKind = platform::file_operation_kind::kDownloading;
  state.completedUnitCount = 25;
  state.totalUnitCount = 100;
  state.fractionCompleted = 0.25;
  state.isPausable = true;
  auto progress = std::make_shared<platform::TransferProgress>(std::move(state));
  std::thread([&] { transferProgress.publish(progress); }).join();
  scheduler.runPending();
  // The channel sends transfers only at its refresh, so the clock has to move by one interval
  // before the record can arrive.
  scheduler.advance(DownloadProgressChannel::kRefreshInterval);
  ASSERT_TRUE(waitFor([&] { return !transfers.empty(); }));
  // Points into the newest record, so it is valid only until another event is added.
  const auto* active = std::get_if<ui::DownloadsActive>(&transfers.back());
  ASSERT_TRUE(active);
  ASSERT_EQ(active->transfers.size(), 1u);
  const ui::DownloadTransfer& t = active->transfers[0];
  EXPECT_EQ(t.name, "report.pdf");
  EXPECT_EQ(t.operation, ui::TransferOperation::downloading);
  EXPECT_DOUBLE_EQ(t.fraction, 0.25);
  EXPECT_EQ(t.completedUnits, 25);
  EXPECT_EQ(t.totalUnits, 100);
  EXPECT_TRUE(t.isPausable);
}

TEST_F(FileFeedsTest, AHeldItemArrivesAndADragOutReachesTheHost) {
  write(root() / "src" / "notes.txt", "some notes");
  // The drop carries a pointer to this data, so it has to outlive the call.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString((root() / "src" / "notes.txt").string()))});
  ASSERT_TRUE(panel.simulateDrop({platform::pasteboardTypesOf(data), nullptr, &data}));
  // Snapshots may arrive while the file is still being copied, so the wait skips those and the
  // empty ones. The size expected below is the 10 characters written above.
  ASSERT_TRUE(waitFor([&] { return !shelf.empty() && !shelf.back().isCopying && !shelf.back().isEmpty; }));
  EXPECT_EQ(shelf.back().kind, ui::ShelfItemKind::file);
  EXPECT_EQ(shelf.back().displayName, "notes.txt");
  EXPECT_EQ(shelf.back().sizeBytes, 10);

  ui::ShelfControl::startDragOut();
  ASSERT_TRUE(waitFor([&] { return shelf.back().isDragging; }));
  EXPECT_TRUE(panel.dragOut().has_value());
}

TEST_F(FileFeedsTest, ACaughtScreenshotArrivesAndRevealReachesTheHost) {
  const auto path = userFolders.desktop / "Screenshot 2025-03-14 at 9.41.07.png";
  std::filesystem::create_directories(path.parent_path());
  QImage image(320, 200, QImage::Format_ARGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  // The report carries no date, and the shot is still taken as new.
  screenCaptureQuery.report({{path.string(), std::nullopt}});
  ASSERT_TRUE(waitFor([&] { return !screenshots.empty() && !screenshots.back().isGone; }));
  const ui::ScreenshotSnapshot& shot = screenshots.back();
  EXPECT_EQ(shot.name, "Screenshot 2025-03-14 at 9.41.07");
  // The short name leaves out the date and the "at": only "Screenshot" and the time 9.41.07
  // remain.
  EXPECT_EQ(shot.shortName(), "Screenshot 9.41.07");
  EXPECT_EQ(shot.dimensions(), "320 \u00D7 200");
  EXPECT_TRUE(shot.thumbnailPng);

  ui::ScreenshotControl::reveal();
  // The call crosses the messenger, so its effect is awaited. What is selected is the saved file
  // on the desktop, not the host's copy.
  ASSERT_TRUE(waitFor([&] { return !fileViewer.selected().empty(); }));
  EXPECT_EQ(fileViewer.selected()[0], path);
}

}  // namespace
}  // namespace runner
