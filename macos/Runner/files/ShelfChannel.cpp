#include "macos/Runner/files/ShelfChannel.h"

#include <QMimeData>
#include <QTextDocument>

#include <algorithm>
#include <system_error>

#include "channels/shelf_keys.h"
#include "macos/Runner/files/ShelfCopier.h"
#include "platform/files/rtf_reader.h"
#include "platform/windows/square_png.h"
#include "platform/windows/workspace_icons.h"

namespace runner {

namespace keys = ui::shelf;

struct ShelfChannel::CopyResult {
  bool succeeded{false};
  std::filesystem::path destination;
  bool isDirectory{false};
  std::string displayName;
  std::optional<std::int64_t> sizeBytes;
  std::optional<std::string> kindDescription;
  std::optional<std::int64_t> itemCount;
};

namespace {

std::string_view kindName(ShelfChannel::Kind kind) {
  switch (kind) {
    case ShelfChannel::Kind::file:
      return keys::kKindFile;
    case ShelfChannel::Kind::folder:
      return keys::kKindFolder;
    case ShelfChannel::Kind::text:
      return keys::kKindText;
  }
  return keys::kKindFile;
}

// The absolute path without "." or ".." segments and without a trailing
// separator, so its last component is the item's own name.
std::filesystem::path cleaned(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  absolute = absolute.lexically_normal();
  if (absolute.filename().empty() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto [outerEnd, innerAt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return outerEnd == outer.end();
}

// Entries directly inside a folder, hidden ones not counted.
std::optional<std::int64_t> visibleEntryCount(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::int64_t count = 0;
  for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
    if (error) return std::nullopt;
    if (!entries->path().filename().string().starts_with('.')) ++count;
  }
  return count;
}

// A document that loads nothing the HTML names. Any page sets the HTML of a
// drag it starts, and the default loader reads each local file named as a
// style sheet or background on the loop: a named pipe blocks it, a device never
// ends. An empty answer counts as loaded, so no other provider is asked.
class ResourcelessDocument final : public QTextDocument {
 protected:
  QVariant loadResource(int, const QUrl&) override { return QVariant(QByteArray()); }
};

// Qt reads an HTML fragment into a document; what it cannot make sense of
// still gives its text.
std::optional<QString> plainTextOfHtml(const QByteArray& html) {
  if (html.isEmpty()) return std::nullopt;
  ResourcelessDocument document;
  document.setHtml(QString::fromUtf8(html));
  return document.toPlainText();
}

QByteArray rtfOf(const QMimeData& data) {
  for (const char* format : {"text/rtf", "application/rtf"}) {
    if (data.hasFormat(QLatin1String(format))) return data.data(QLatin1String(format));
  }
  return {};
}

}  // namespace

ShelfChannel::ShelfChannel(tk::Scheduler& scheduler, platform::PanelWindow& panel, const platform::UserFolders& folders,
                           const platform::Volumes& volumes)
    : scheduler_(scheduler),
      volumes_(volumes),
      storageDirectory_(cleaned(folders.storageFolder(kStorageFolderName))),
      dragOut_(panel),
      copier_(&ShelfCopier::copy) {}

ShelfChannel::~ShelfChannel() {
  if (messenger_ == nullptr) return;
  tk::EventChannel(*messenger_, std::string(keys::kUpdatesChannel)).setStreamHandler(nullptr);
  tk::MethodChannel(*messenger_, std::string(keys::kControlChannel)).setMethodCallHandler(nullptr);
}

void ShelfChannel::registerOn(tk::BinaryMessenger& messenger) {
  messenger_ = &messenger;
  tk::EventChannel(messenger, std::string(keys::kUpdatesChannel)).setStreamHandler(this);
  tk::MethodChannel(messenger, std::string(keys::kControlChannel))
      .setMethodCallHandler([this, alive = lifeGuard_.handle()](const tk::MethodCall& call, tk::MethodResult result) {
        if (call.method != keys::kStartDragOutMethod && call.method != keys::kClearMethod) {
          return result.notImplemented();
        }
        if (!alive.expired()) handle(call, result);
        result.success();
      });
}

void ShelfChannel::handle(const tk::MethodCall& call, const tk::MethodResult&) {
  if (call.method == keys::kStartDragOutMethod) return startDragOut();
  if (call.method == keys::kClearMethod) return clear();
}

std::optional<tk::Error> ShelfChannel::onListen(const tk::Value&, tk::EventSink events) {
  eventSink_ = std::move(events);
  emitState();
  return std::nullopt;
}

std::optional<tk::Error> ShelfChannel::onCancel(const tk::Value&) {
  eventSink_.reset();
  return std::nullopt;
}

// The state message.
void ShelfChannel::emitState(const std::optional<std::string>& emptyReason) {
  tk::ValueMap message;
  // 1.
  if (heldItem_ && !isDisplayedAsEmptyAfterDragOut_) {
    const HeldItem& item = *heldItem_;
    message.emplace(keys::kState, keys::kStateHolding);
    message.emplace(keys::kKind, kindName(item.kind));
    message.emplace(keys::kDisplayName, item.displayName);
    message.emplace(keys::kPendingDelete, dragOut_.isPendingDelete());
    message.emplace(keys::kIsDragging, dragOut_.isActive());
    if (item.sizeBytes) message.emplace(keys::kSizeBytes, *item.sizeBytes);
    if (item.kindDescription) message.emplace(keys::kKindDescription, *item.kindDescription);
    if (item.itemCount) message.emplace(keys::kItemCount, *item.itemCount);
    if (item.wordCount) message.emplace(keys::kWordCount, *item.wordCount);
    if (item.thumbnailPng) message.emplace(keys::kThumbnailPng, *item.thumbnailPng);
  } else {
    // 2.
    message.emplace(keys::kState, keys::kStateEmpty);
    if (isDisplayedAsEmptyAfterDragOut_) {
      message.emplace(keys::kReason, keys::kReasonDraggedOut);
    } else if (emptyReason) {
      message.emplace(keys::kReason, *emptyReason);
    }
  }
  // 3.
  if (eventSink_) eventSink_->success(tk::Value(std::move(message)));
}

void ShelfChannel::emitCopying(const std::string& displayName, std::optional<std::int64_t> copiedBytes,
                               std::optional<std::int64_t> totalBytes) {
  tk::ValueMap message;
  message.emplace(keys::kState, keys::kStateCopying);
  message.emplace(keys::kDisplayName, displayName);
  if (copiedBytes) message.emplace(keys::kCopiedBytes, *copiedBytes);
  if (totalBytes) message.emplace(keys::kTotalBytes, *totalBytes);
  if (eventSink_) eventSink_->success(tk::Value(std::move(message)));
}

bool ShelfChannel::performDragOperation(const platform::DraggingInfo& info) {
  // 1. Its own item dragged back onto the panel.
  if (dragOut_.owns(info)) {
    deleteItem(std::string(keys::kReasonDeleted));
    return true;
  }
  if (info.data == nullptr) return false;
  const QMimeData& data = *info.data;
  // 2. Any URL, not only a file's: what is not a local file fails to copy.
  if (const auto urls = data.urls(); !urls.isEmpty()) {
    acceptFile(urls.first());
    return true;
  }
  // 3.
  const QByteArray rtf = rtfOf(data);
  if (const auto text = platform::plainTextOfRtf(std::string_view(rtf.constData(), rtf.size()))) {
    acceptText({QString::fromStdString(*text), rtf, {}});
    return true;
  }
  // 4.
  const QByteArray html = data.hasHtml() ? data.html().toUtf8() : QByteArray();
  if (const auto text = plainTextOfHtml(html)) {
    acceptText({*text, {}, html});
    return true;
  }
  // 5.
  if (data.hasText()) {
    acceptText({data.text(), {}, {}});
    return true;
  }
  // 6.
  return false;
}

std::int64_t ShelfChannel::wordCount(const QString& text) {
  std::int64_t words = 0;
  bool inWord = false;
  for (const QChar c : text) {
    if (c.isSpace()) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

std::uint64_t ShelfChannel::supersede() {
  pendingCopying_.cancel();
  progressTimer_.cancel();
  copyInFlight_.reset();
  return ++generation_;
}

void ShelfChannel::removeStorageContents() {
  supersede();
  storageQueue_.dispatch([folder = storageDirectory_] { platform::local_files::removeContents(folder); });
}

void ShelfChannel::acceptText(AttributedText text) {
  // 1. A text replaces a held file, whose copy goes.
  isDisplayedAsEmptyAfterDragOut_ = false;
  removeStorageContents();
  // 2.
  const std::int64_t words = wordCount(text.plain);
  // 3.
  HeldItem item;
  item.kind = Kind::text;
  item.displayName = text.plain.toStdString();
  item.wordCount = words;
  item.attributedText = std::move(text);
  heldItem_ = std::move(item);
  // 4.
  emitState();
}

bool ShelfChannel::sameVolume(const std::filesystem::path& a, const std::filesystem::path& b) const {
  const auto first = volumes_.volumeOf(a);
  const auto second = volumes_.volumeOf(b);
  return first && second && *first == *second;
}

bool ShelfChannel::wouldCopyIntoItself(const std::filesystem::path& source) const {
  if (isWithin(storageDirectory_, source)) return true;
  // The same test through links: a folder reached by a linked path may still
  // hold the storage folder.
  std::error_code error;
  const auto realSource = std::filesystem::weakly_canonical(source, error);
  if (error) return false;
  const auto realStorage = std::filesystem::weakly_canonical(storageDirectory_, error);
  if (error) return false;
  std::error_code ignored;
  const bool sourceIsLink = std::filesystem::is_symlink(source, ignored);
  return !sourceIsLink && isWithin(realStorage, realSource);
}

void ShelfChannel::acceptFile(const QUrl& url) {
  // A URL of anything but a local file is never fetched: its copy fails.
  const auto localPath = platform::localFilePath(url);
  const bool isLocal = localPath.has_value();
  const std::filesystem::path source = isLocal ? cleaned(*localPath) : std::filesystem::path();
  // 1. What the item itself is: a link counts as a file and is copied as one.
  std::error_code error;
  const bool isDirectory =
      isLocal && std::filesystem::symlink_status(source, error).type() == std::filesystem::file_type::directory;
  // 2. The root has no name, and a folder holding the storage folder would
  //    be copied into itself without end: both fail as copies do.
  const std::string displayName = isLocal ? platform::displayableName(source.filename()) : url.fileName().toStdString();
  const bool copyable = isLocal && !source.filename().empty() && !wouldCopyIntoItself(source);
  const std::filesystem::path destination = storageDirectory_ / (copyable ? source.filename() : "");
  // 3. The held item stays until the copy ends.
  isDisplayedAsEmptyAfterDragOut_ = false;
  const std::uint64_t generation = supersede();
  copyInFlight_ = generation;
  // 4. The storage folder is made on first use, so its volume can be told.
  std::error_code ignored;
  std::filesystem::create_directories(storageDirectory_, ignored);
  const bool oneVolume = copyable && sameVolume(source, storageDirectory_);
  if (!oneVolume) {
    emitCopying(displayName);
  } else {
    pendingCopying_ = tk::Timer::singleShot(kCopyingDelay, lifeGuard_.guard([this, displayName, generation] {
      if (copyInFlight_ == generation) emitCopying(displayName);
    }), scheduler_);
  }
  // 5. The worker, on the storage folder's own queue.
  const tk::SchedulerHandle loop = scheduler_.handle();
  auto progress = lifeGuard_.guard([this, generation, destination, displayName](std::int64_t total) {
    startProgress(generation, destination, total, displayName);
  });
  auto done = lifeGuard_.guard([this, generation](const CopyResult& result) { finishCopy(generation, result); });
  storageQueue_.dispatch([loop, source, destination, isDirectory, copyable, oneVolume, displayName, progress, done,
                          copier = copier_, folder = storageDirectory_] {
    CopyResult result;
    result.destination = destination;
    result.isDirectory = isDirectory;
    result.displayName = displayName;
    // 1. The previous copy goes before the new one is made.
    platform::local_files::prepareEmpty(folder);
    // 2. Between volumes the source is measured for the progress first.
    if (copyable) {
      if (!oneVolume) {
        const std::int64_t total = ShelfCopier::recursiveSize(source, isDirectory).value_or(0);
        loop.post([progress, total]() mutable { progress(total); });
      }
      result.succeeded = !copier(source, destination);
    }
    // 4. The copy measured.
    if (result.succeeded) {
      result.sizeBytes = ShelfCopier::recursiveSize(destination, isDirectory);
      result.kindDescription = platform::workspace_icons::kindDescription(destination);
      if (isDirectory) result.itemCount = visibleEntryCount(destination);
    }
    loop.post([done, result]() mutable { done(result); });
  });
}

void ShelfChannel::startProgress(std::uint64_t generation, const std::filesystem::path& destination,
                                 std::int64_t total, const std::string& displayName) {
  if (copyInFlight_ != generation) return;
  emitCopying(displayName, 0, total);
  scheduleProgress(generation, destination, total, displayName);
}

// Measured on a worker 0.2 s after the last measurement came back, never
// above the total: a slow measurement delays the next instead of queueing more.
void ShelfChannel::scheduleProgress(std::uint64_t generation, const std::filesystem::path& destination,
                                    std::int64_t total, const std::string& displayName) {
  progressTimer_ = tk::Timer::singleShot(kProgressInterval, lifeGuard_.guard([this, generation, destination, total,
                                                                              displayName] {
    const tk::SchedulerHandle loop = scheduler_.handle();
    auto report = lifeGuard_.guard([this, generation, destination, displayName, total](std::int64_t copied) {
      if (copyInFlight_ != generation) return;
      emitCopying(displayName, std::min(copied, total), total);
      scheduleProgress(generation, destination, total, displayName);
    });
    std::error_code error;
    const bool isDirectory = std::filesystem::symlink_status(destination, error).type() ==
                             std::filesystem::file_type::directory;
    progressQueue_.dispatch([loop, destination, isDirectory, report] {
      const std::int64_t copied = ShelfCopier::recursiveSize(destination, isDirectory).value_or(0);
      loop.post([report, copied]() mutable { report(copied); });
    });
  }), scheduler_);
}

void ShelfChannel::finishCopy(std::uint64_t generation, const CopyResult& result) {
  // A superseded copy is dropped; the next emptying of the folder takes it.
  if (generation != generation_ || copyInFlight_ != generation) return;
  pendingCopying_.cancel();
  progressTimer_.cancel();
  copyInFlight_.reset();
  // 3.
  if (!result.succeeded) {
    heldItem_.reset();
    emitState();
    return;
  }
  // 5. Icons are drawn on the loop, the only thread Qt renders them on.
  HeldItem item;
  item.kind = result.isDirectory ? Kind::folder : Kind::file;
  item.fileURL = result.destination;
  item.displayName = result.displayName;
  item.sizeBytes = result.sizeBytes;
  item.kindDescription = result.kindDescription;
  item.itemCount = result.itemCount;
  item.thumbnailPng = platform::squarePng(platform::workspace_icons::fileIcon(result.destination, kThumbnailPixels),
                                          kThumbnailPixels);
  heldItem_ = std::move(item);
  emitState();
}

void ShelfChannel::clear() {
  isDisplayedAsEmptyAfterDragOut_ = false;
  removeStorageContents();
  heldItem_.reset();
  emitState();
}

void ShelfChannel::deleteItem(const std::optional<std::string>& reason) {
  isDisplayedAsEmptyAfterDragOut_ = false;
  removeStorageContents();
  heldItem_.reset();
  emitState(reason);
}

void ShelfChannel::startDragOut() {
  // 1. A copy under way leaves nothing to drag yet.
  if (!heldItem_ || dragOut_.isActive() || copyInFlight_) return;
  // 2.
  if (!dragOut_.canBegin()) return;
  // 3.
  platform::DragOutItem item;
  if (heldItem_->kind == Kind::text) {
    if (!heldItem_->attributedText) return;
    item.text = heldItem_->attributedText->plain;
    item.rtf = heldItem_->attributedText->rtf;
    item.html = heldItem_->attributedText->html;
    item.frameSize = QSizeF(200, 40);
  } else {
    if (!heldItem_->fileURL) return;
    item.file = heldItem_->fileURL;
    item.image = platform::workspace_icons::fileIcon(*heldItem_->fileURL, 64);
    item.frameSize = QSizeF(64, 64);
  }
  // 4. and 5.: a drag that cannot begin changes nothing.
  dragOut_.begin(std::move(item), {[this] { emitState(); },
                                    [this](platform::DragOperation operation) { dragEnded(operation); }});
}

void ShelfChannel::dragEnded(platform::DragOperation operation) {
  // 1. The session has reset its flags.
  // 2.
  if (operation == platform::DragOperation::none) return emitState();
  // 3. Dropped back on the panel: already deleted.
  if (!heldItem_) return;
  // 4. The receiver may still be reading the copy: it stays until the next
  //    drop or "clear".
  if (heldItem_->kind != Kind::text) {
    isDisplayedAsEmptyAfterDragOut_ = true;
    emitState(std::string(keys::kReasonDraggedOut));
    return;
  }
  // 5.
  deleteItem(std::string(keys::kReasonDraggedOut));
}

}  // namespace runner
