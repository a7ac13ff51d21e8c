/*
 * Watches for new screenshots, keeps a copy of the latest one and reports it over an event
 * channel, while a method channel takes commands to look, clear, reveal or drag out. The live
 * query and the folder poll both feed ingest(), and seen_ keeps them from taking the same path
 * twice. ingest() reads and copies on storageQueue_ and posts the outcome to the loop, where shot_
 * changes and emitState() reports it. generation_ rises with each intake and each emptying, which
 * exposes outcomes that arrive late.
 */
#include "macos/Runner/ScreenshotChannel.h"

#include <QImage>
#include <QMimeDatabase>
#include <malloc.h>

#include <algorithm>
#include <system_error>

#include "channels/screenshot_keys.h"
#include "platform/files/image_summary.h"
#include "platform/files/local_files.h"
#include "platform/windows/square_png.h"
#include "platform/windows/workspace_icons.h"

namespace runner {

namespace keys = ui::screenshot;

namespace {

// What the file's bytes say it is, not its name: a text named like a
// screenshot is no image.
bool isImageFile(const std::filesystem::path& path) {
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QString::fromStdString(path.string()), QMimeDatabase::MatchContent);
  return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

}  // namespace

ScreenshotChannel::ScreenshotChannel(tk::Scheduler& scheduler, platform::PanelWindow& panel,
                                     const platform::UserFolders& folders,
                                     const platform::PreferencesStore& preferences,
                                     platform::ScreenCaptureQuery& query, platform::FileViewer& fileViewer)
    : scheduler_(scheduler),
      folders_(folders),
      preferences_(preferences),
      query_(query),
      fileViewer_(fileViewer),
      storageDirectory_(folders.storageFolder(kStorageFolderName)),
      dragOut_(panel),
      startedAt_(scheduler.now()) {}

ScreenshotChannel::~ScreenshotChannel() {
  // Without registerOn() no handler was installed and there is nothing to remove.
  if (messenger_ == nullptr) return;
  tk::EventChannel(*messenger_, std::string(keys::kUpdatesChannel)).setStreamHandler(nullptr);
  tk::MethodChannel(*messenger_, std::string(keys::kControlChannel)).setMethodCallHandler(nullptr);
}

void ScreenshotChannel::registerOn(tk::BinaryMessenger& messenger) {
  messenger_ = &messenger;
  tk::EventChannel(messenger, std::string(keys::kUpdatesChannel)).setStreamHandler(this);
  tk::MethodChannel(messenger, std::string(keys::kControlChannel))
      .setMethodCallHandler([this, alive = lifeGuard_.handle()](const tk::MethodCall& call, tk::MethodResult result) {
        if (call.method == keys::kFinderIconMethod) {
          const auto png = finderIconPNG();
          return result.success(png ? tk::Value(*png) : tk::Value());
        }
        // Only an unknown name is answered as not implemented. The known commands report success
        // even when they found nothing to do, so a caller learns their effect from the event
        // channel.
        if (call.method != keys::kLookForNewMethod && call.method != keys::kClearMethod &&
            call.method != keys::kStartDragOutMethod && call.method != keys::kRevealMethod &&
            call.method != keys::kIngestMethod) {
          return result.notImplemented();
        }
        if (!alive.expired()) handle(call, result);
        result.success();
      });
  // Watching begins with registration, not with the first listener, so a shot taken before anyone
  // listens is kept for onListen().
  startWatching();
}

void ScreenshotChannel::handle(const tk::MethodCall& call, const tk::MethodResult&) {
  if (call.method == keys::kLookForNewMethod) return lookForNew();
  if (call.method == keys::kClearMethod) return clear(std::nullopt);
  if (call.method == keys::kStartDragOutMethod) return startDragOut();
  if (call.method == keys::kRevealMethod) return revealOriginal();
  // "ingest" is accepted and does nothing.
}

std::optional<tk::Error> ScreenshotChannel::onListen(const tk::Value&, tk::EventSink events) {
  eventSink_ = std::move(events);
  // A new listener gets the current state at once instead of waiting for the next change.
  emitState();
  return std::nullopt;
}

std::optional<tk::Error> ScreenshotChannel::onCancel(const tk::Value&) {
  // The query and any poll go on.
  eventSink_.reset();
  return std::nullopt;
}

bool ScreenshotChannel::owns(const platform::DraggingInfo& info) const {
  return dragOut_.owns(info);
}

void ScreenshotChannel::emitState(const std::optional<std::string>& reason) {
  // Without a listener the message is dropped; onListen() makes up for it by sending the state as
  // it is then.
  if (!eventSink_) return;
  tk::ValueMap message;
  // After a drag out the shot is still held for its delayed removal, but it is reported as none.
  if (shot_ && !isDisplayedAsGone_) {
    message.emplace(keys::kState, keys::kStateShown);
    message.emplace(keys::kName, shot_->name);
    message.emplace(keys::kWidth, shot_->width);
    message.emplace(keys::kHeight, shot_->height);
    message.emplace(keys::kThumbnailPng, shot_->thumbnailPng);
    message.emplace(keys::kIsDragging, dragOut_.isActive());
    message.emplace(keys::kPendingDelete, dragOut_.isPendingDelete());
  } else {
    message.emplace(keys::kState, keys::kStateNone);
    message.emplace(keys::kReason, reason ? tk::Value(*reason) : tk::Value());
  }
  eventSink_->success(tk::Value(std::move(message)));
}

void ScreenshotChannel::startWatching() {
  if (watching_) return;
  watching_ = true;
  // 1.
  startedAt_ = scheduler_.now();
  // 2. and 3.
  platform::ScreenCaptureQuery::Observer observer;
  observer.gathered = lifeGuard_.guard([this](const std::vector<std::string>& present) { queryGathered(present); });
  observer.updated =
      lifeGuard_.guard([this](const std::vector<platform::ScreenCaptureItem>& added) { queryUpdated(added); });
  query_.start(std::move(observer));
}

void ScreenshotChannel::queryGathered(const std::vector<std::string>& present) {
  // Screenshots that existed before watching began are never shown.
  query_.pauseUpdates();
  // Updates are paused while the existing paths go into seen_, and gathered_ is set only after
  // that, so queryUpdated() never judges a file against a half-filled set.
  seen_.insert(present.begin(), present.end());
  gathered_ = true;
  query_.resumeUpdates();
}

void ScreenshotChannel::queryUpdated(const std::vector<platform::ScreenCaptureItem>& added) {
  // Before the first gathering, seen_ does not yet hold the old files, and they would pass as new.
  if (!gathered_) return;
  // A path is marked as seen before its age is tested, so an old file is turned away once and
  // skipped from then on. An item without a creation date counts as new.
  for (const auto& item : added) {
    // 1.
    if (!item.path) continue;
    // 2.
    if (!seen_.insert(*item.path).second) continue;
    // 3.
    if (item.creationDate && *item.creationDate < startedAt_ - kStartMargin) continue;
    ingest(*item.path);
  }
}

void ScreenshotChannel::lookForNew() {
  // 1.
  const tk::WallTime since = scheduler_.now() - kLookBack;
  // The count starts over with each call, which gives a new search its full number of ticks. The
  // time limit is taken once, so it does not move forward while the poll runs.
  lookTicks_ = 0;
  // 2. and 3.
  lookTimer_ = tk::Timer::periodic(kLookInterval, lifeGuard_.guard([this, since] {
    ++lookTicks_;
    const auto found = newestScreenshot(since);
    if (!found) {
      if (lookTicks_ >= kLastLookTick) lookTimer_.cancel();
      return;
    }
    lookTimer_.cancel();
    // Marked here because the query may report the same file too, and queryUpdated() then skips
    // it.
    seen_.insert(found->string());
    ingest(*found);
  }), scheduler_);
}

std::optional<std::filesystem::path> ScreenshotChannel::newestScreenshot(tk::WallTime since) const {
  // 1.
  std::error_code error;
  std::filesystem::directory_iterator entries(screenshotFolder(), error);
  if (error) return std::nullopt;
  std::optional<std::filesystem::path> best;
  tk::WallTime bestDate;
  // 2. and 3.
  for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
    // An error midway ends the search, but the best file found so far is still returned.
    if (error) break;
    const std::filesystem::path path = entries->path();
    if (path.filename().string().starts_with('.')) continue;
    if (seen_.count(path.string()) != 0) continue;
    const auto created = platform::local_files::creationTime(path);
    if (!created || *created < since) continue;
    // These tests come last because they look into the file itself; the name, seen_ and date tests
    // have already dropped most candidates cheaply.
    if (!isImageFile(path) || !isScreenCapture(path)) continue;
    // Of two files with the same creation time, the one listed first stays.
    if (!best || *created > bestDate) {
      best = path;
      bestDate = *created;
    }
  }
  return best;
}

std::filesystem::path ScreenshotChannel::screenshotFolder() const {
  const auto value = preferences_.value(kPreferencesDomain, kLocationKey);
  const std::string* location = value ? value->get<std::string>() : nullptr;
  if (location == nullptr || location->empty()) return folders_.desktop;
  // The rest is joined as text: "~/Shots" becomes the home folder plus "/Shots". With the path
  // operator, "/Shots" would count as absolute and replace the home folder.
  if (location->starts_with('~')) return folders_.home.string() + location->substr(1);
  return *location;
}

bool ScreenshotChannel::isScreenCapture(const std::filesystem::path& path) {
  // The file attribute decides first; the English name prefixes serve only for files that lack it.
  if (platform::local_files::hasScreenCaptureAttribute(path)) return true;
  const std::string name = path.filename().string();
  return name.starts_with("Screenshot") || name.starts_with("Screen Shot");
}

void ScreenshotChannel::ingest(const std::filesystem::path& path) {
  const std::uint64_t generation = ++generation_;
  // Comparing both numbers later tells why an outcome is late. Shot A gets 1 and B gets 2: A
  // returns, finds latestIngest_ at 2 and is dropped. If A gets 1 and an emptying raises
  // generation_ to 2, latestIngest_ is still 1, so A is taken again as 3.
  latestIngest_ = generation;
  const tk::SchedulerHandle loop = scheduler_.handle();
  auto done = lifeGuard_.guard(
      [this, generation, path](const std::optional<platform::ImageSummary>& summary, bool copied) {
        // 5. A failed file may be tried again by a later report or poll.
        if (!summary || !copied) {
          seen_.erase(path.string());
          return;
        }
        if (generation != generation_) {
          // A newer shot supersedes this one, whose copy the next emptying
          // takes. An emptying since (the old shot cleared or forgotten)
          // took this copy with it: the file is taken again after it.
          if (generation == latestIngest_) ingest(path);
          return;
        }
        // 4.
        isDisplayedAsGone_ = false;
        // The serial is new for each shot, so a delayed action can tell whether the shot it was
        // meant for is still the one held.
        shot_ = Shot{storageDirectory_ / path.filename(), path,    path.stem().string(), summary->width,
                     summary->height,                      summary->thumbnailPng, ++lastSerial_};
        emitState();
      });
  // The job uses no member, only captured copies, because it runs off the loop. Its result goes
  // back through the loop handle, so shot_ and seen_ are touched on the loop alone.
  storageQueue_.dispatch([loop, path, done, folder = storageDirectory_] {
    // 1. and 2.
    auto summary = platform::ImageSummary::read(path);
    // The decoded screen (megabytes) is freed by now, but the allocator keeps
    // its pages for a next large image, which may be hours away.
    malloc_trim(0);
    bool copied = false;
    // 3.
    if (summary) {
      // The folder is emptied first, so it holds the copy of one screenshot at a time. copyItem()
      // yields a true value on failure, hence the negation.
      platform::local_files::prepareEmpty(folder);
      copied = !platform::local_files::copyItem(path, folder / path.filename());
    }
    loop.post([done, summary = std::move(summary), copied]() mutable { done(summary, copied); });
  });
}

void ScreenshotChannel::removeStorageContents() {
  // Raised before the removal is queued, so an intake still under way notices that its copy may be
  // gone.
  ++generation_;
  storageQueue_.dispatch([folder = storageDirectory_] { platform::local_files::removeContents(folder); });
}

void ScreenshotChannel::clear(const std::optional<std::string>& reason) {
  // A shot dragged out elsewhere is forgotten only by its own deferred action.
  if (!shot_ || isDisplayedAsGone_) return;
  removeStorageContents();
  shot_.reset();
  dragOut_.clearPendingDelete();
  emitState(reason);
}

QSizeF ScreenshotChannel::dragFrame(std::int64_t width, std::int64_t height) {
  // The frame is 96 wide and its height follows the picture, kept between 40 and 96. 1920 by 1080
  // gives 1080 * 96 / 1920 = 54; 3000 by 300 gives 9.6 and is raised to 40. A width below 2
  // divides by 1, which avoids a division by zero.
  const double divisor = width >= 2 ? static_cast<double>(width) : 1.0;
  const double h = static_cast<double>(height) * 96.0 / divisor;
  return QSizeF(96, std::clamp(h, 40.0, 96.0));
}

void ScreenshotChannel::startDragOut() {
  // 1.
  if (!shot_ || dragOut_.isActive()) return;
  // 2.
  if (!dragOut_.canBegin()) return;
  // 3.
  platform::DragOutItem item;
  // The stored copy is dragged, not the original file in the user's folder.
  item.file = shot_->url;
  item.image = QImage::fromData(shot_->thumbnailPng.data(), static_cast<int>(shot_->thumbnailPng.size()));
  // A thumbnail that cannot be decoded is replaced by the file's icon, so the drag still has a
  // picture.
  if (item.image.isNull()) item.image = platform::workspace_icons::fileIcon(shot_->url, kIconPixels);
  item.frameSize = dragFrame(shot_->width, shot_->height);
  // 4. and 5.: a drag that cannot begin changes nothing.
  dragOut_.begin(std::move(item), {[this] { emitState(); },
                                    [this](platform::DragOperation operation) { dragEnded(operation); }});
}

void ScreenshotChannel::dragEnded(platform::DragOperation operation) {
  // 1. The session has reset its flags.
  // 2. Dropped on the panel: already cleared.
  if (!shot_) return;
  // 3.
  if (operation == platform::DragOperation::none) return emitState();
  // 4. The receiver may still read the copy: it goes two minutes later,
  //    unless a newer shot took its place meanwhile.
  isDisplayedAsGone_ = true;
  emitState(std::string(keys::kReasonDraggedOut));
  const std::uint64_t serial = shot_->serial;
  scheduler_.scheduleOnce(kForgetAfterDragOut, lifeGuard_.guard([this, serial] {
    // If another shot was taken in during the wait, the serials differ and its copy must stay.
    if (!shot_ || shot_->serial != serial) return;
    removeStorageContents();
    shot_.reset();
    isDisplayedAsGone_ = false;
  }));
}

void ScreenshotChannel::revealOriginal() {
  // 1.
  std::error_code error;
  // The original may have been moved or deleted since; then nothing is revealed and the shot
  // stays. The error code keeps the check from throwing.
  if (!shot_ || !std::filesystem::exists(shot_->original, error)) return;
  // 2.
  fileViewer_.selectItem(shot_->original);
  // 3.
  const std::uint64_t serial = shot_->serial;
  scheduler_.scheduleOnce(kClearAfterReveal, lifeGuard_.guard([this, serial] {
    // A drag in progress still needs the copy, and a newer shot must not be cleared by an older
    // reveal.
    if (dragOut_.isActive() || !shot_ || shot_->serial != serial) return;
    clear(std::nullopt);
  }));
}

std::optional<tk::Bytes> ScreenshotChannel::finderIconPNG() {
  return platform::squarePng(platform::workspace_icons::fileManagerIcon(kIconPixels), kIconPixels);
}

}  // namespace runner
