/*
 * Starts the host on a desktop that already holds one screenshot and leaves the test listening
 * with an empty event list. The helpers build on one another: saveShot writes a PNG, report hands
 * its path to the simulated query and runs the scheduler, and holdShot does both and waits for the
 * shown event. holdShot and startDragOut clear the events at the end, so a test counts only what
 * follows them.
 */
#pragma once

#include <QImage>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "runner/files/file_sources_fixture.h"

namespace runner {

// The started host with the test listening to the screenshot catcher's
// updates from its start, and helpers that save, report and hold shots.
class ScreenshotTest : public FileSourcesTest {
 protected:
  static constexpr const char* kUpdates = "marovell/screenshot/updates";
  static constexpr const char* kControl = "marovell/screenshot/control";

  void SetUp() override {
    // Files carry real birth times; the clock starts at the real time.
    scheduler.setWallTime(realNow());
    write(userFolders.desktop / "Screenshot earlier.png", "");
    savePng(userFolders.desktop / "Screenshot earlier.png", 10, 10);
    // Set before the base SetUp, so the query already knows the earlier file when the host starts.
    screenCaptureQuery.setPresent({(userFolders.desktop / "Screenshot earlier.png").string()});
    FileSourcesTest::SetUp();
    listen(kUpdates);
    events.clear();
  }

  static tk::WallTime realNow() {
    return tk::WallTime(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()));
  }
  ScreenshotChannel& catcher() { return host->panel().screenshotChannel(); }
  std::filesystem::path storage() { return catcher().storageDirectory(); }

  static void savePng(const std::filesystem::path& path, int width, int height) {
    std::filesystem::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  }
  std::filesystem::path saveShot(const std::string& name, int width = 1920, int height = 1080) {
    const auto path = userFolders.desktop / name;
    savePng(path, width, height);
    return path;
  }
  // Without `created` the query reports the path with no creation time.
  void report(const std::filesystem::path& path, std::optional<tk::WallTime> created = std::nullopt) {
    screenCaptureQuery.report({{path.string(), created}});
    scheduler.runPending();
  }
  bool waitForShown(const std::string& name) {
    return waitForEvent([&](const tk::Value& e) { return text(e, "state") == "shown" && text(e, "name") == name; });
  }
  // Every storage change and read queued so far has run, and came back.
  void drain() {
    bool done = false;
    // The marker takes its turn on the storage queue and then comes back through the scheduler.
    // Both lambdas hold a reference to the local `done`, so it has to outlive the two hops.
    catcher().storageQueue().dispatch([&done, this] { scheduler.post([&done] { done = true; }); });
    waitFor([&] { return done; });
    scheduler.runPending();
  }
  std::size_t shownCount() const {
    std::size_t count = 0;
    for (const auto& e : events) count += text(e, "state") == "shown" ? 1 : 0;
    return count;
  }
  // `name` goes without the extension: holdShot("a") saves a.png and waits for an event named "a".
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  void holdShot(const std::string& name) {
    report(saveShot(name + ".png"));
    ASSERT_TRUE(waitForShown(name));
    events.clear();
  }
  void startDragOut() {
    ASSERT_TRUE(call(kControl, "startDragOut").ok());
    ASSERT_TRUE(panel.dragOut().has_value());
    events.clear();
  }
};

}  // namespace runner
