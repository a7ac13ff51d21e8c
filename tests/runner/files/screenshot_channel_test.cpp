/*
 * Checks how the screenshot channel finds, shows, drags out and forgets screenshots on a simulated
 * host. A shot reaches it either by a report of the capture query or by the poll that "lookForNew"
 * starts; it is then read, copied into the storage folder and announced in `events` with a
 * thumbnail. From there the card ends by a drag, a clear or a reveal, and the tests follow both
 * the messages and the files left in storage. The saved file on the desktop is separate from the
 * copy and must survive. Time moves only when a test advances the scheduler, so limits are tested
 * right at their edges.
 */
#include "macos/Runner/files/ScreenshotChannel.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <QImage>
#include <array>

#include "platform/files/local_files.h"
#include "runner/screenshot_fixture.h"

namespace runner {
namespace {

// A PNG whose header claims `width` by `height` pixels, with nothing after it.
std::string pngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
  // The CRC-32 that PNG uses, one bit at a time. `0u - (crc & 1u)` is all ones when the low bit is
  // set and zero otherwise, so the polynomial is applied without a branch.
  const auto crc32 = [](const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  // PNG stores numbers with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // The explicit length is needed because the bytes contain zeros; without it the string would end
  // after the first two. The checksum covers the chunk's type and data but not its length, so the
  // two are built together here.
  const std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
  // 13 counts only the data: 4 bytes of width, 4 of height and 5 more. The correct checksum lets a
  // reader accept the header and get as far as the claimed size.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
}

TEST_F(ScreenshotTest, ShowsOnlyShotsTakenSinceWatchingBegan) {
  EXPECT_TRUE(screenCaptureQuery.isStarted());
  const auto start = scheduler.now();
  // Present at start, reported later: never shown.
  report(userFolders.desktop / "Screenshot earlier.png");
  // Dated more than 5 s before the start; and an item whose path is no text.
  report(saveShot("Screenshot old.png"), start - tk::seconds(6));
  // An item without a path can't be read, so it is passed over.
  screenCaptureQuery.report({{std::nullopt, start}});
  drain();
  EXPECT_EQ(shownCount(), 0u);

  // Dated 4 s before the start, this one is within the 5 s allowed, unlike the one at 6 s.
  report(saveShot("Screenshot 1.png"), start - tk::seconds(4));
  ASSERT_TRUE(waitForShown("Screenshot 1"));
  const tk::Value& shown = events.back();
  EXPECT_EQ(shown.find("width")->toInt(), 1920);
  EXPECT_EQ(shown.find("height")->toInt(), 1080);
  EXPECT_EQ(shown.find("isDragging")->toBool(), false);
  EXPECT_EQ(shown.find("pendingDelete")->toBool(), false);
  const tk::Bytes& png = *shown.find("thumbnailPng")->toBytes();
  // 1920 by 1080 divided by 4 keeps the proportions.
  EXPECT_EQ(QImage::fromData(png.data(), static_cast<int>(png.size())).size(), QSize(480, 270));
  EXPECT_EQ(namesIn(storage()), std::vector<std::string>{"Screenshot 1.png"});

  // Undated: taken; the older copy goes.
  report(saveShot("Screenshot 2.png"));
  ASSERT_TRUE(waitForShown("Screenshot 2"));
  drain();
  EXPECT_EQ(namesIn(storage()), std::vector<std::string>{"Screenshot 2.png"});
  // Replacing a shot removes only the stored copy, never the file that the user saved.
  EXPECT_TRUE(std::filesystem::exists(userFolders.desktop / "Screenshot 1.png"));
}

TEST_F(ScreenshotTest, LookingForNewFindsAShotSavedWithinTwentySecondsOnce) {
  ASSERT_TRUE(call(kControl, "lookForNew").ok());
  scheduler.advance(tk::seconds(5));
  const auto path = saveShot("Screenshot 3.png");
  scheduler.advance(tk::milliseconds(500));
  ASSERT_TRUE(waitForShown("Screenshot 3"));
  // The poll stops at its first find instead of running out its twenty seconds.
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  // The query's later report of it shows nothing new.
  report(path);
  drain();
  EXPECT_EQ(shownCount(), 1u);
}

TEST_F(ScreenshotTest, LookingForNewSkipsAShotSavedThreeSecondsBeforeAndGivesUp) {
  const auto path = saveShot("Screenshot 4.png");
  // The clock is set from the file's real creation time, so the shot is exactly 3 s old at the
  // call however fast the test runs.
  scheduler.setWallTime(*platform::local_files::creationTime(path) + tk::seconds(3));
  ASSERT_TRUE(call(kControl, "lookForNew").ok());
  // 19.5 s and then 0.5 s make the full 20 s: the timer must still be pending just before the
  // limit and gone at it.
  scheduler.advance(tk::milliseconds(19'500));
  EXPECT_GT(scheduler.pendingTimerCount(), 0u);
  scheduler.advance(tk::milliseconds(500));
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  drain();
  EXPECT_EQ(shownCount(), 0u);
}

TEST_F(ScreenshotTest, LooksInTheLocationFolderElseOnTheDesktop) {
  struct Case {
    std::optional<platform::PlistValue> location;
    std::filesystem::path folder;
  };
  // A missing, empty or non-text location falls back to the desktop. A leading "~" stands for the
  // home folder, and an absolute path is used as it is.
  const Case cases[] = {
      {std::nullopt, userFolders.desktop},
      {platform::PlistValue(""), userFolders.desktop},
      {platform::PlistValue(42), userFolders.desktop},
      {platform::PlistValue("~/Pictures/Shots"), userFolders.home / "Pictures/Shots"},
      {platform::PlistValue("/srv/shots"), "/srv/shots"},
  };
  for (const auto& c : cases) {
    preferences.setValue("com.apple.screencapture", "location", c.location);
    EXPECT_EQ(catcher().screenshotFolder(), c.folder);
  }
  // The location changes after watching began, so the poll finds the shot only if the folder is
  // read anew.
  preferences.setValue("com.apple.screencapture", "location", platform::PlistValue("~/Pictures/Shots"));
  savePng(userFolders.home / "Pictures/Shots/Screenshot 5.png", 20, 10);
  EXPECT_TRUE(call(kControl, "lookForNew").ok());
  scheduler.advance(tk::milliseconds(500));
  EXPECT_TRUE(waitForShown("Screenshot 5"));
}

TEST_F(ScreenshotTest, ThePollTakesImagesThatAreScreenshotsByMarkOrName) {
  // One file has a fitting name but is no image, the next is an image with neither name nor mark.
  // Both stay in the folder throughout and must be skipped by both polls.
  write(userFolders.desktop / "Screenshot notes.png", "not an image at all");
  savePng(userFolders.desktop / "Holiday.png", 20, 20);
  savePng(userFolders.desktop / "Screen Shot 6.png", 30, 20);
  EXPECT_TRUE(call(kControl, "lookForNew").ok());
  scheduler.advance(tk::milliseconds(500));
  ASSERT_TRUE(waitForShown("Screen Shot 6"));

  // The system's mark makes any image a screenshot.
  const auto marked = userFolders.desktop / "Capture.png";
  savePng(marked, 20, 20);
  // Linux lets ordinary programs set attributes only under the "user." prefix, so the mark's name
  // carries it here.
  if (::setxattr(marked.c_str(), "user.com.apple.metadata:kMDItemIsScreenCapture", "1", 1, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  EXPECT_TRUE(call(kControl, "lookForNew").ok());
  scheduler.advance(tk::milliseconds(500));
  ASSERT_TRUE(waitForShown("Capture"));
  // Runs past the whole polling time, so a wrongly accepted file would have had its chance to
  // appear.
  scheduler.advance(tk::seconds(20));
  drain();
  for (const auto& e : events) EXPECT_NE(text(e, "name"), "Holiday");
  for (const auto& e : events) EXPECT_NE(text(e, "name"), "Screenshot notes");
}

TEST_F(ScreenshotTest, ABrokenOrOversizedImageIsNotShownAndIsTriedAgainLater) {
  const auto broken = userFolders.desktop / "Screenshot 7.png";
  const auto huge = userFolders.desktop / "Screenshot 8.png";
  // The signature is right, so the file passes for a PNG until its contents are decoded.
  write(broken, std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
  // The file is only 33 bytes long but claims 400 million pixels, about 1.6 GB at 4 bytes each, so
  // it has to be refused on the claimed size.
  write(huge, pngHeaderClaiming(20000, 20000));
  report(broken);
  report(huge);
  drain();
  EXPECT_EQ(shownCount(), 0u);
  EXPECT_TRUE(namesIn(storage()).empty());

  // The path is the one refused before. A failed read must not mark it as already seen, or the
  // repaired file would never be shown.
  savePng(broken, 40, 30);
  report(broken);
  EXPECT_TRUE(waitForShown("Screenshot 7"));
}

TEST_F(ScreenshotTest, OverlappingChangesLeaveTheCopyOfTheShotShown) {
  holdShot("Screenshot 14");
  {
    // With the storage queue held, both reports and the clear arrive before any of the reading is
    // done. The gate opens at the end of this block.
    QueueGate gate(catcher().storageQueue());
    // Two shots saved close together: the later one is shown.
    report(saveShot("Screenshot 15.png"));
    report(saveShot("Screenshot 16.png"));
    // The card of the old shot is cleared while the new ones are read.
    EXPECT_TRUE(call(kControl, "clear").ok());
  }
  ASSERT_TRUE(waitForShown("Screenshot 16"));
  drain();
  EXPECT_EQ(text(events.back(), "name"), "Screenshot 16");
  // The copies of shots 14 and 15 must be gone too, whichever order the queued work finished in.
  EXPECT_EQ(namesIn(storage()), std::vector<std::string>{"Screenshot 16.png"});
  for (const auto& e : events) EXPECT_NE(text(e, "name"), "Screenshot 15");
}

TEST_F(ScreenshotTest, DragsWithAFrameNinetySixWide) {
  struct Case {
    std::int64_t width, height;
    QSizeF frame;
  };
  // The height is 96 times height over width, kept between 40 and 96: 1080 / 1920 gives 54, 3000 /
  // 1000 would give 288 and is cut to 96, 500 / 3000 would give 16 and is raised to 40. A size of
  // 0 by 0 gets the lowest height.
  const Case cases[] = {
      {1920, 1080, {96, 54}}, {1000, 3000, {96, 96}}, {3000, 500, {96, 40}}, {1, 50, {96, 96}}, {0, 0, {96, 40}}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenshotChannel::dragFrame(c.width, c.height), c.frame) << c.width << "x" << c.height;
  }
}

TEST_F(ScreenshotTest, DroppedOnThePanelItIsDeletedAndTheSavedFileStays) {
  holdShot("Screenshot 9");
  startDragOut();
  EXPECT_EQ(panel.dragOut()->item.frameSize, QSizeF(96, 54));
  // The drag carries the stored copy, which is why deleting it below leaves the desktop file
  // alone.
  EXPECT_EQ(panel.dragOut()->item.file, storage() / "Screenshot 9.png");
  EXPECT_FALSE(panel.dragOut()->item.image.isNull());
  // Over the panel the drag is the catcher's own and answered as a copy.
  EXPECT_EQ(panel.simulateDragEntered(panel.dragOutInfo()), platform::DragOperation::copy);
  // Moving over the panel only announces the deletion; the drop carries it out.
  panel.simulateDragOutMoved(true);
  scheduler.runPending();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].find("pendingDelete")->toBool(), true);
  EXPECT_TRUE(panel.simulateDragOutDroppedOnPanel());
  scheduler.runPending();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(text(events[1], "state"), "none");
  EXPECT_EQ(text(events[1], "reason"), "deleted");
  drain();
  EXPECT_TRUE(namesIn(storage()).empty());
  EXPECT_TRUE(std::filesystem::exists(userFolders.desktop / "Screenshot 9.png"));
}

TEST_F(ScreenshotTest, DroppedElsewhereItIsGoneAndForgottenTwoMinutesLater) {
  holdShot("Screenshot 10");
  startDragOut();
  panel.simulateDragOutEnded(platform::DragOperation::copy);
  scheduler.runPending();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "reason"), "draggedOut");
  // The card is already gone, so clearing sends nothing and must not remove the stored copy early.
  ASSERT_TRUE(call(kControl, "clear").ok());
  scheduler.advance(tk::seconds(119));
  drain();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(namesIn(storage()), std::vector<std::string>{"Screenshot 10.png"});
  // 119 s and 1 s make the two minutes. The copy goes without a further message, since the UI
  // already knows that the shot is gone.
  scheduler.advance(tk::seconds(1));
  drain();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(namesIn(storage()).empty());
  cancelListening();
  events.clear();
  // A new listener gets the current state at once. The reason is null because the dragged-out shot
  // has been forgotten.
  listen(kUpdates);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "state"), "none");
  EXPECT_TRUE(events[0].find("reason")->isNull());
}

TEST_F(ScreenshotTest, ANewerShotUnderTheSameNameOutlivesTheDraggedOutOne) {
  holdShot("Screenshot 11");
  startDragOut();
  panel.simulateDragOutEnded(platform::DragOperation::copy);
  scheduler.advance(tk::seconds(60));
  // The same file name in another folder gives the same name in storage, so the two shots compete
  // for one file there.
  const auto newer = root() / "elsewhere" / "Screenshot 11.png";
  savePng(newer, 50, 50);
  report(newer);
  ASSERT_TRUE(waitForShown("Screenshot 11"));
  // Two minutes have now passed since the first drag, when its copy was due to go. The file under
  // that name belongs to the newer shot and must stay.
  scheduler.advance(tk::seconds(60));
  drain();
  EXPECT_EQ(text(events.back(), "state"), "shown");
  EXPECT_EQ(namesIn(storage()), std::vector<std::string>{"Screenshot 11.png"});
  cancelListening();
  events.clear();
  listen(kUpdates);
  // The width of 50 proves that the newer image is held, as the names are equal.
  EXPECT_EQ(events.back().find("width")->toInt(), 50);
}

TEST_F(ScreenshotTest, RevealSelectsTheSavedFileAndClearsSoonUnlessDragging) {
  holdShot("Screenshot 12");
  ASSERT_TRUE(call(kControl, "reveal").ok());
  ASSERT_EQ(fileViewer.selected().size(), 1u);
  EXPECT_EQ(fileViewer.selected()[0], userFolders.desktop / "Screenshot 12.png");
  // 699 ms and 1 ms put the clearing at exactly 700 ms after the reveal.
  scheduler.advance(tk::milliseconds(699));
  EXPECT_TRUE(events.empty());
  scheduler.advance(tk::milliseconds(1));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "state"), "none");
  EXPECT_TRUE(events[0].find("reason")->isNull());

  holdShot("Screenshot 13");
  EXPECT_TRUE(call(kControl, "reveal").ok());
  // The drag begins before the 700 ms are over, so the pending clear must not take the card away
  // from under it.
  startDragOut();
  scheduler.advance(tk::seconds(1));
  EXPECT_TRUE(events.empty());

  // A saved file that is gone is not revealed and the card stays.
  panel.simulateDragOutEnded(platform::DragOperation::none);
  std::filesystem::remove(userFolders.desktop / "Screenshot 13.png");
  EXPECT_TRUE(call(kControl, "reveal").ok());
  scheduler.advance(tk::seconds(1));
  // Still two, from the reveals of shots 12 and 13 while their files existed; the third call adds
  // nothing.
  EXPECT_EQ(fileViewer.selected().size(), 2u);
  EXPECT_EQ(text(events.back(), "state"), "shown");
}

TEST_F(ScreenshotTest, AnswersItsOtherMethods) {
  const auto icon = call(kControl, "finderIcon");
  ASSERT_TRUE(icon.ok() && icon.value().toBytes());
  const tk::Bytes& png = *icon.value().toBytes();
  EXPECT_EQ(QImage::fromData(png.data(), static_cast<int>(png.size())).size(), QSize(64, 64));
  // The call is answered without an error, but the file it names is not taken in and no message
  // follows.
  const auto ingest = call(kControl, "ingest", "/etc/passwd");
  EXPECT_TRUE(ingest.ok());
  drain();
  EXPECT_TRUE(events.empty());
  const auto unknown = call(kControl, "delete");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, tk::ErrorKind::notImplemented);
  // Listening with no shot says so at once.
  cancelListening();
  listen(kUpdates);
  EXPECT_TRUE(events.back().find("reason")->isNull());
}

}  // namespace
}  // namespace runner
