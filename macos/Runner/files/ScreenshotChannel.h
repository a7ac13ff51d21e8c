#pragma once

#include <QSizeF>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "macos/Runner/files/DragOutSession.h"
#include "platform/files/file_viewer.h"
#include "platform/files/screen_capture_query.h"
#include "platform/files/user_folders.h"
#include "platform/preferences/preferences_store.h"
#include "platform/windows/dragging.h"
#include "platform/windows/panel_window.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

// The host's half of the screenshot card: it notices each new screenshot
// (through the screen-capture query from registration on, and on request by
// polling the screenshot folder), keeps a copy with its pixel size and a
// thumbnail, publishes "shown" or "none" on "marovell/screenshot/updates" and
// answers "marovell/screenshot/control". The file the system saved is never
// moved, changed or deleted. Loop-thread only; reading, thumbnails and copies
// run on a worker. Not copyable.
class ScreenshotChannel final : public tk::StreamHandler {
 public:
  struct Shot {
    std::filesystem::path url;
    std::filesystem::path original;
    std::string name;
    std::int64_t width{0};
    std::int64_t height{0};
    tk::Bytes thumbnailPng;
    // Which shot this is, so deferred actions never touch a newer one saved
    // under the same name.
    std::uint64_t serial{0};
  };

  static constexpr const char* kStorageFolderName = "Screenshots";
  static constexpr const char* kPreferencesDomain = "com.apple.screencapture";
  static constexpr const char* kLocationKey = "location";
  static constexpr tk::Duration kStartMargin = tk::seconds(5);
  static constexpr tk::Duration kLookBack = tk::seconds(2);
  static constexpr tk::Duration kLookInterval = tk::milliseconds(500);
  static constexpr int kLastLookTick = 40;
  static constexpr tk::Duration kClearAfterReveal = tk::milliseconds(700);
  static constexpr tk::Duration kForgetAfterDragOut = tk::seconds(120);
  static constexpr int kIconPixels = 64;

  // Everything borrowed must outlive the catcher.
  ScreenshotChannel(tk::Scheduler& scheduler, platform::PanelWindow& panel, const platform::UserFolders& folders,
                    const platform::PreferencesStore& preferences, platform::ScreenCaptureQuery& query,
                    platform::FileViewer& fileViewer);
  ~ScreenshotChannel() override;
  ScreenshotChannel(const ScreenshotChannel&) = delete;
  ScreenshotChannel& operator=(const ScreenshotChannel&) = delete;

  // Creates the stream and the control channel, then starts watching at once.
  // Call once.
  void registerOn(tk::BinaryMessenger& messenger);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  // Whether the drag is the catcher's own drag-out.
  bool owns(const platform::DraggingInfo& info) const;
  // Forgets the shot and deletes its copy, unless it is shown as gone.
  void clear(const std::optional<std::string>& reason);

  // The frame a shot of that pixel size is dragged with: 96 wide, 40 to 96 high.
  static QSizeF dragFrame(std::int64_t width, std::int64_t height);
  // The folder the system saves screenshots in: "location", else the Desktop.
  std::filesystem::path screenshotFolder() const;
  const std::filesystem::path& storageDirectory() const { return storageDirectory_; }
  tk::WorkQueue& storageQueue() { return storageQueue_; }

 private:
  void handle(const tk::MethodCall& call, const tk::MethodResult& result);
  void startWatching();
  void queryGathered(const std::vector<std::string>& present);
  void queryUpdated(const std::vector<platform::ScreenCaptureItem>& added);
  void lookForNew();
  std::optional<std::filesystem::path> newestScreenshot(tk::WallTime since) const;
  static bool isScreenCapture(const std::filesystem::path& path);
  void ingest(const std::filesystem::path& path);
  void emitState(const std::optional<std::string>& reason = std::nullopt);
  void startDragOut();
  void dragEnded(platform::DragOperation operation);
  void revealOriginal();
  void removeStorageContents();
  static std::optional<tk::Bytes> finderIconPNG();

  tk::Scheduler& scheduler_;
  const platform::UserFolders& folders_;
  const platform::PreferencesStore& preferences_;
  platform::ScreenCaptureQuery& query_;
  platform::FileViewer& fileViewer_;
  std::filesystem::path storageDirectory_;
  // Whether a drag-out is under way and over the panel.
  DragOutSession dragOut_;

  std::optional<tk::EventSink> eventSink_;
  bool watching_{false};
  tk::WallTime startedAt_;
  std::set<std::string> seen_;
  bool gathered_{false};
  std::optional<Shot> shot_;
  bool isDisplayedAsGone_{false};
  tk::Timer lookTimer_;
  int lookTicks_{0};

  // Each storage action's number; completions of an older one are dropped.
  std::uint64_t generation_{0};
  std::uint64_t latestIngest_{0};
  std::uint64_t lastSerial_{0};
  tk::BinaryMessenger* messenger_{nullptr};
  tk::WorkQueue storageQueue_{"screenshot-storage"};
  // Last: deferred work checks it before touching the catcher.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
