#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "macos/Runner/files/DragOutSession.h"
#include "platform/files/local_files.h"
#include "platform/files/user_folders.h"
#include "platform/windows/dragging.h"
#include "platform/windows/panel_window.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

// The host's half of the drag-and-drop shelf: it takes one dropped file,
// folder or text, keeps a copy of a file or folder in its storage folder,
// publishes its state on "marovell/shelf/updates", answers
// "marovell/shelf/control" and drags its item out of the panel. The dropped
// item itself is never moved, changed or deleted. Works from registration on,
// whether or not anyone listens. Loop-thread only; copying and measuring run
// on workers. Not copyable.
class ShelfChannel final : public tk::StreamHandler {
 public:
  enum class Kind { file, folder, text };

  // Text as it was dropped: the plain string with the rich forms it came with.
  struct AttributedText {
    QString plain;
    QByteArray rtf;
    QByteArray html;
  };

  struct HeldItem {
    Kind kind{Kind::file};
    // The copy in the storage folder (files and folders).
    std::optional<std::filesystem::path> fileURL;
    std::optional<AttributedText> attributedText;
    std::string displayName;
    std::optional<std::int64_t> sizeBytes;
    std::optional<std::string> kindDescription;
    std::optional<std::int64_t> itemCount;
    std::optional<std::int64_t> wordCount;
    std::optional<tk::Bytes> thumbnailPng;
  };

  static constexpr const char* kStorageFolderName = "Shelf";
  // A copy on one volume shows "copying" only when it takes longer than this.
  static constexpr tk::Duration kCopyingDelay = tk::milliseconds(300);
  // Between volumes, progress is measured this often.
  static constexpr tk::Duration kProgressInterval = tk::milliseconds(200);
  static constexpr int kThumbnailPixels = 128;

  // Everything borrowed must outlive the shelf.
  ShelfChannel(tk::Scheduler& scheduler, platform::PanelWindow& panel, const platform::UserFolders& folders,
               const platform::Volumes& volumes);
  ~ShelfChannel() override;
  ShelfChannel(const ShelfChannel&) = delete;
  ShelfChannel& operator=(const ShelfChannel&) = delete;

  // Creates the stream and the control channel, whose handler holds the shelf
  // weakly. Call once.
  void registerOn(tk::BinaryMessenger& messenger);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  // Takes a drop on the panel; true when it was taken.
  bool performDragOperation(const platform::DraggingInfo& info);

  // Where copies are kept: caches / program identifier / "Shelf".
  const std::filesystem::path& storageDirectory() const { return storageDirectory_; }
  // The queue every change of the storage folder runs on, one at a time.
  tk::WorkQueue& storageQueue() { return storageQueue_; }
  // The queue a copy under way is measured on.
  tk::WorkQueue& progressQueue() { return progressQueue_; }
  // Seam for tests: how a copy is made, on the storage queue. The default is
  // ShelfCopier::copy.
  using Copier = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;
  void setCopier(Copier copier) { copier_ = std::move(copier); }
  // The words of a text: runs without whitespace.
  static std::int64_t wordCount(const QString& text);

 private:
  struct CopyResult;

  void handle(const tk::MethodCall& call, const tk::MethodResult& result);
  void acceptFile(const QUrl& url);
  void acceptText(AttributedText text);
  void startDragOut();
  void dragEnded(platform::DragOperation operation);
  void clear();
  void deleteItem(const std::optional<std::string>& reason);

  void emitState(const std::optional<std::string>& emptyReason = std::nullopt);
  void emitCopying(const std::string& displayName, std::optional<std::int64_t> copiedBytes = std::nullopt,
                   std::optional<std::int64_t> totalBytes = std::nullopt);
  // Starts a new storage action: whatever copy was under way is superseded.
  std::uint64_t supersede();
  void removeStorageContents();
  bool sameVolume(const std::filesystem::path& a, const std::filesystem::path& b) const;
  bool wouldCopyIntoItself(const std::filesystem::path& source) const;
  void startProgress(std::uint64_t generation, const std::filesystem::path& destination, std::int64_t total,
                     const std::string& displayName);
  void scheduleProgress(std::uint64_t generation, const std::filesystem::path& destination, std::int64_t total,
                        const std::string& displayName);
  void finishCopy(std::uint64_t generation, const CopyResult& result);

  tk::Scheduler& scheduler_;
  const platform::Volumes& volumes_;
  std::filesystem::path storageDirectory_;
  // Whether a drag-out is under way and over the panel.
  DragOutSession dragOut_;

  std::optional<tk::EventSink> eventSink_;
  std::optional<HeldItem> heldItem_;
  bool isDisplayedAsEmptyAfterDragOut_{false};

  // Each storage action's number; completions of an older one are dropped.
  std::uint64_t generation_{0};
  std::optional<std::uint64_t> copyInFlight_;
  tk::Timer pendingCopying_;
  tk::Timer progressTimer_;
  Copier copier_;
  tk::BinaryMessenger* messenger_{nullptr};
  tk::WorkQueue storageQueue_{"shelf-storage"};
  // Measures a copy under way; its own, so no measurement outlives the shelf.
  tk::WorkQueue progressQueue_{"shelf-progress"};
  // Last: deferred work checks it before touching the shelf.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
