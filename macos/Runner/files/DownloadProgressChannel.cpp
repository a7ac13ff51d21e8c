/*
 * Turns the progress objects published for the Downloads folder into messages for the UI layer.
 * The hub's callbacks hop to the loop, where began and ended add and remove shared entries in
 * tracked_. A periodic timer reads each object's state, remembers the last values in its entry and
 * sends the list when it differs from the last one sent. When a transfer ends, those remembered
 * values make the finished message. Final names of unnamed partial files gather in realNames_,
 * filled by background look-ups, by one direct look-up at the end, or by searching the folder for
 * the renamed file.
 */
#include "macos/Runner/files/DownloadProgressChannel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <system_error>

#include "channels/downloads_keys.h"
#include "macos/Runner/files/BrowserDownloadNames.h"
#include "platform/files/local_files.h"
#include "platform/windows/square_png.h"
#include "platform/windows/workspace_icons.h"

namespace runner {

namespace keys = ui::downloads;

namespace {

std::string lowered(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // the bytes of non-ASCII UTF-8 names would be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The extension without its dot, lower-cased.
std::string extensionOf(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  // The empty case is kept apart because substr(1) on an empty string throws std::out_of_range.
  return lowered(extension.empty() ? extension : extension.substr(1));
}

bool isPartial(const std::filesystem::path& path) {
  const std::string extension = extensionOf(path);
  return std::find(DownloadProgressChannel::partialExtensions.begin(),
                   DownloadProgressChannel::partialExtensions.end(),
                   extension) != DownloadProgressChannel::partialExtensions.end();
}

// A browser's partial file that has no name of its own yet.
bool isUnconfirmedDownload(const std::filesystem::path& path) {
  // The extension matches in any letter case, the stem only as written: "Unconfirmed
  // 12.crdownload" passes, "report.pdf.crdownload" does not, since its stem already gives a name.
  return extensionOf(path) == "crdownload" && path.stem().string().starts_with("Unconfirmed ");
}

// NaN would never compare equal, so the same list would go out every refresh.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// Each step (adding a constant, xor with a right shift of itself, multiplying by an odd number)
// can be undone modulo 2^64, so two different inputs never give the same result. The distinct ids
// of seededTransferIds rest on this; an even multiplier would break it.
std::uint64_t mixed(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

// A serial number per publication mixed with a seed of this process: distinct
// for every publication of the run, meaningless outside it.
std::function<std::int64_t()> seededTransferIds() {
  const std::uint64_t seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  // The serial lives inside the closure and is raised before use, so the first id mixes seed + 1.
  // A copy of the function would carry its own serial and repeat ids, so one copy has to serve the
  // whole channel.
  return [seed, serial = std::uint64_t{0}]() mutable {
    return static_cast<std::int64_t>(mixed(seed + ++serial));
  };
}

std::optional<std::string> kindDescription(const std::filesystem::path& url) {
  if (auto kind = platform::workspace_icons::kindDescription(url)) return kind;
  return platform::workspace_icons::kindDescriptionOfExtension(QString::fromStdString(extensionOf(url)));
}

}  // namespace

// The default look-up shares ownership of the stop flag, so the flag stays valid for as long as
// the function or a copy of it exists. stopLookups_ must stay declared before lookup_: members are
// initialised in declaration order, and the lambda copies the pointer here.
DownloadProgressChannel::DownloadProgressChannel(tk::Scheduler& scheduler, const platform::UserFolders& folders,
                                                 platform::TransferProgressHub& hub,
                                                 platform::FileViewer& fileViewer)
    : scheduler_(scheduler),
      folders_(folders),
      hub_(hub),
      fileViewer_(fileViewer),
      nextTransferId_(seededTransferIds()),
      lookup_([&folders, stop = stopLookups_](const std::string& path) {
        return BrowserDownloadNames::lookup(folders, path, stop.get());
      }) {}

// The flag goes up first, so that a default look-up still running can end before the members,
// lookupQueue_ among them, are destroyed. The handlers are cleared by channel name, and only if
// registerOn has set messenger_.
DownloadProgressChannel::~DownloadProgressChannel() {
  stopLookups_->store(true);
  for (const auto token : subscriptionTokens_) hub_.unsubscribe(token);
  if (messenger_ == nullptr) return;
  tk::EventChannel(*messenger_, std::string(keys::kUpdatesChannel)).setStreamHandler(nullptr);
  tk::MethodChannel(*messenger_, std::string(keys::kControlChannel)).setMethodCallHandler(nullptr);
}

// The stream handler is registered as a plain pointer to this object, which is why the destructor
// has to take it off again; messenger_ is kept for that.
void DownloadProgressChannel::registerOn(tk::BinaryMessenger& messenger) {
  messenger_ = &messenger;
  tk::EventChannel(messenger, std::string(keys::kUpdatesChannel)).setStreamHandler(this);
  tk::MethodChannel(messenger, std::string(keys::kControlChannel))
      .setMethodCallHandler(lifeGuard_.guard(
          [this](const tk::MethodCall& call, const tk::MethodResult& result) { handle(call, result); }));
}

std::optional<tk::Error> DownloadProgressChannel::onListen(const tk::Value&, tk::EventSink events) {
  eventSink_ = std::move(events);
  // Each listen and each cancel raises the number, and the callbacks below carry the one they were
  // made under. A first listen is 1, its cancel makes 2, the next listen is 3: a callback still
  // queued from the first carries 1 and is ignored.
  const std::uint64_t listening = ++listening_;
  const tk::SchedulerHandle loop = scheduler_.handle();
  auto onBegan = lifeGuard_.guard([this, listening](const platform::TransferProgressPointer& progress) {
    if (listening == listening_ && eventSink_) began(progress);
  });
  auto onEnded = lifeGuard_.guard([this, listening](const platform::TransferProgressPointer& progress) {
    if (listening == listening_ && eventSink_) ended(progress);
  });
  // The hub calls on any thread; everything it hands over hops to the loop.
  subscriptionTokens_.push_back(hub_.subscribe(
      folders_.downloads, [loop, onBegan, onEnded](const platform::TransferProgressPointer& progress) {
        loop.post([onBegan, progress]() mutable { onBegan(progress); });
        // The function returned to the hub is the one to call when this publication ends. It holds
        // the progress pointer, so the object is still there for ended to read its final state.
        return std::function<void()>([loop, onEnded, progress]() mutable {
          loop.post([onEnded, progress]() mutable { onEnded(progress); });
        });
      }));
  return std::nullopt;
}

// Transfers still tracked are dropped without a finished message. ids_ and realNames_ are kept, so
// a later listen shows the same ids and the names already found.
std::optional<tk::Error> DownloadProgressChannel::onCancel(const tk::Value&) {
  eventSink_.reset();
  for (const auto token : subscriptionTokens_) hub_.unsubscribe(token);
  subscriptionTokens_.clear();
  timer_.cancel();
  tracked_.clear();
  // Without this, a new listener would get nothing as long as its list equalled the last one sent
  // to the previous listener.
  lastEmittedActive_.reset();
  ++listening_;
  return std::nullopt;
}

// A missing kind and one not named here both become "other", so the UI layer gets a known word
// whatever a program publishes.
std::string DownloadProgressChannel::operationName(const std::optional<std::string>& kind) {
  namespace op = platform::file_operation_kind;
  if (!kind) return std::string(keys::kOperationOther);
  if (*kind == op::kDownloading) return std::string(keys::kOperationDownloading);
  if (*kind == op::kReceiving) return std::string(keys::kOperationReceiving);
  if (*kind == op::kCopying) return std::string(keys::kOperationCopying);
  if (*kind == op::kUploading) return std::string(keys::kOperationUploading);
  if (*kind == op::kDecompressingAfterDownloading) return std::string(keys::kOperationDecompressing);
  if (*kind == op::kDuplicating) return std::string(keys::kOperationDuplicating);
  return std::string(keys::kOperationOther);
}

std::string DownloadProgressChannel::idOf(const platform::TransferProgressPointer& progress) {
  // Those that have gone make room; an address alone may be a new object's.
  std::erase_if(ids_, [](const auto& known) { return known.second.progress.expired(); });
  // ids_ holds weak pointers, so remembering an id does not keep a progress object alive. After
  // the clean-up above, an address found here belongs to an object that still lives.
  const auto known = ids_.find(progress.get());
  if (known != ids_.end()) return known->second.id;
  std::string id = std::to_string(nextTransferId_());
  ids_.emplace(progress.get(), KnownId{progress, id});
  return id;
}

// Sends nothing itself: the transfer first appears when publishActive next runs and finds a file
// URL in its state.
void DownloadProgressChannel::began(const platform::TransferProgressPointer& progress) {
  // 1.
  auto entry = std::make_shared<Tracked>();
  entry->progress = progress;
  entry->id = idOf(progress);
  tracked_[progress.get()] = std::move(entry);
  // 2.
  startTimerIfNeeded();
}

void DownloadProgressChannel::startTimerIfNeeded() {
  // A running timer is left alone; replacing it at each new transfer would restart the interval
  // and put off the next refresh.
  if (timer_.isActive()) return;
  timer_ = tk::Timer::periodic(kRefreshInterval, lifeGuard_.guard([this] { publishActive(); }), scheduler_);
}

void DownloadProgressChannel::publishActive() {
  tk::ValueList list;
  // 1.
  for (const auto& [identity, entry] : tracked_) {
    const auto state = entry->progress->state();
    // A transfer without a URL is left out of the list. If it had one before, the entry keeps its
    // last values for ended; if it never had one, hasEverHadURL stays false and ended reports
    // nothing.
    if (!state.fileUrl) continue;
    // 1.1
    entry->hasEverHadURL = true;
    entry->lastName = realName(*state.fileUrl);
    entry->lastURL = state.fileUrl;
    entry->lastTotalUnits = state.totalUnitCount;
    entry->lastFraction = finiteOrZero(state.fractionCompleted);
    entry->lastOperation = operationName(state.fileOperationKind);
    // 1.2
    tk::ValueMap transfer;
    transfer.emplace(keys::kId, entry->id);
    transfer.emplace(keys::kName, entry->lastName);
    transfer.emplace(keys::kOperation, entry->lastOperation);
    transfer.emplace(keys::kIndeterminate, state.isIndeterminate);
    transfer.emplace(keys::kFraction, std::clamp(entry->lastFraction, 0.0, 1.0));
    // Unit counts go out only with a determinate transfer, so the receiver must treat both keys as
    // optional, like the remaining time below.
    if (!state.isIndeterminate) {
      transfer.emplace(keys::kCompletedUnits, state.completedUnitCount);
      transfer.emplace(keys::kTotalUnits, state.totalUnitCount);
    }
    if (state.estimatedTimeRemaining && std::isfinite(*state.estimatedTimeRemaining)) {
      transfer.emplace(keys::kSecondsRemaining, *state.estimatedTimeRemaining);
    }
    transfer.emplace(keys::kIsPausable, state.isPausable);
    transfer.emplace(keys::kIsPaused, state.isPaused);
    transfer.emplace(keys::kIsCancellable, state.isCancellable);
    list.emplace_back(std::move(transfer));
  }
  // 2.
  std::sort(list.begin(), list.end(), [](const tk::Value& a, const tk::Value& b) {
    // tracked_ is ordered by address, so the list is put in id order, and the comparison below
    // depends on order. Ids compare as text: "10" comes before "9".
    return *a.find(keys::kId)->toString() < *b.find(keys::kId)->toString();
  });
  // 3.
  if (lastEmittedActive_ && *lastEmittedActive_ == list) return;
  // 4.
  lastEmittedActive_ = list;
  if (eventSink_) {
    tk::ValueMap message;
    message.emplace(keys::kType, keys::kTypeActive);
    message.emplace(keys::kTransfers, std::move(list));
    eventSink_->success(tk::Value(std::move(message)));
  }
}

// Takes the entry out of the list at once, then settles the name: emitted directly when the file
// has a usable name or the transfer did not complete, otherwise after a search for the renamed
// file that may go on past this call.
void DownloadProgressChannel::ended(const platform::TransferProgressPointer& progress) {
  // 1.
  const auto found = tracked_.find(progress.get());
  if (found == tracked_.end()) return;
  // A copy of the shared pointer, because erasing the map's own one on the next line could
  // otherwise destroy the entry still needed below.
  const Entry entry = found->second;
  tracked_.erase(found);
  // Publishing comes before the timer stops: when the last transfer ends, this is what sends the
  // empty list, as no further refresh would.
  const auto finish = [this] {
    // 9.
    publishActive();
    if (tracked_.empty()) timer_.cancel();
  };
  // 2.
  if (!entry->hasEverHadURL) return finish();
  // 3. A cancelled transfer is never completed, whatever its fraction.
  const auto state = progress->state();
  // The higher of the final fraction and the last one seen decides, with NaN and infinity counted
  // as 0. Last seen 0.995 and final 0 is completed; 0.98 in both is not.
  const bool completed =
      !state.isCancelled && std::max(finiteOrZero(state.fractionCompleted), entry->lastFraction) >= 0.99;
  // 4.
  tk::ValueMap base;
  base.emplace(keys::kType, keys::kTypeFinished);
  base.emplace(keys::kName, entry->lastName);
  base.emplace(keys::kOperation, entry->lastOperation);
  base.emplace(keys::kCompleted, completed);
  // 5.
  if (!entry->lastURL || !isUnconfirmedDownload(*entry->lastURL)) {
    emitFinished(std::move(base), entry);
    return finish();
  }
  // 6. A browser's unnamed partial file: one look-up, here and now.
  const std::string path = entry->lastURL->string();
  if (realNames_.count(path) == 0) {
    if (auto name = lookup_(path)) realNames_[path] = *name;
  }
  // 7.
  if (realNames_.count(path) != 0 || !completed) {
    // Either the name is known, or the transfer did not complete and no renamed file is to be
    // expected. In the second case emitFinished falls back on the partial file's stem.
    emitFinished(std::move(base), entry);
    return finish();
  }
  // 8.
  if (const auto renamed = renamedFile(*entry->lastURL, entry->lastTotalUnits)) {
    // emitFinished takes the final name from realNames_, not from an argument, so it has to be
    // stored before the call.
    realNames_[path] = renamed->filename().string();
    emitFinished(std::move(base), entry);
  } else {
    const std::filesystem::path url = *entry->lastURL;
    // The closure shares the entry, which has already left tracked_, and carries its own copy of
    // the message until a search succeeds or the tries run out.
    scheduler_.scheduleOnce(kRenameRetryDelay, lifeGuard_.guard([this, url, entry, base]() mutable {
      awaitRenamedFile(url, entry, std::move(base), 1);
    }));
  }
  finish();
}

// Searches again every 300 ms, counting in `tries`. With the search ended makes itself, that is up
// to 11 searches, the last about 3 s after the end; then the message goes out with the name taken
// from the partial file.
void DownloadProgressChannel::awaitRenamedFile(const std::filesystem::path& url, const Entry& entry,
                                               tk::ValueMap base, int tries) {
  // 1.
  if (const auto renamed = renamedFile(url, entry->lastTotalUnits)) {
    realNames_[url.string()] = renamed->filename().string();
    return emitFinished(std::move(base), entry);
  }
  // 2.
  if (tries >= kLastRenameTry) return emitFinished(std::move(base), entry);
  // 3.
  scheduler_.scheduleOnce(kRenameRetryDelay, lifeGuard_.guard([this, url, entry, base, tries]() mutable {
    awaitRenamedFile(url, entry, std::move(base), tries + 1);
  }));
}

// Looks through the partial file's folder, not below it, for visible, finished files touched in
// the last 30 s. A file of the expected size beats a newer one of another size; among equals the
// newest wins.
std::optional<std::filesystem::path> DownloadProgressChannel::renamedFile(const std::filesystem::path& partial,
                                                                          std::int64_t expectedSize) const {
  // 1.
  std::error_code error;
  std::filesystem::directory_iterator entries(partial.parent_path(), error);
  if (error) return std::nullopt;
  // 2.
  const tk::WallTime cutoff = scheduler_.now() - kRecentWindow;
  const double expected = static_cast<double>(expectedSize);
  struct Best {
    std::filesystem::path url;
    double score{0};
    tk::WallTime date;
  };
  std::optional<Best> best;
  // 3.
  for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
    if (error) break;
    const std::filesystem::path path = entries->path();
    if (path.filename().string().starts_with('.')) continue;
    // 3.1
    if (isPartial(path)) continue;
    // 3.2
    std::error_code statusError;
    const auto status = std::filesystem::status(path, statusError);
    if (statusError || std::filesystem::is_directory(status)) continue;
    // 3.3
    const tk::WallTime distantPast = tk::WallTime::min();
    // The later of the two times counts, so a file with an old modification time still qualifies
    // if it was created just now. A time that cannot be read becomes the distant past and fails
    // the cutoff.
    const tk::WallTime newest = std::max(platform::local_files::modificationTime(path).value_or(distantPast),
                                         platform::local_files::creationTime(path).value_or(distantPast));
    if (!(newest > cutoff)) continue;
    // 3.4
    double score = 0;
    const auto size = std::filesystem::file_size(path, statusError);
    if (expectedSize >= kSmallestByteCount && !statusError && size > 0) {
      // Within 2 % counts as a match: for 1 000 000 expected bytes, 990 000 scores 1 and 975 000
      // scores 0. The condition above keeps the divisor at 4096 or more.
      score = std::abs(static_cast<double>(size) - expected) / expected < 0.02 ? 1 : 0;
    }
    // 3.5
    if (!best || score > best->score || (score == best->score && newest > best->date)) {
      best = Best{path, score, newest};
    }
  }
  // 4.
  if (!best) return std::nullopt;
  // With a meaningful expected size, a recent file of another size is no answer, and the caller
  // tries again. Below 4096 the size says nothing, and the newest recent file is taken.
  if (expectedSize >= kSmallestByteCount && best->score < 1) return std::nullopt;
  return best->url;
}

// Prefers the size on disk, of the final file and then of the partial one, to the reported total.
// Missing, empty and unreadable files are passed over; a total below 4096 is not used, and the
// message then has no size.
std::optional<std::int64_t> DownloadProgressChannel::fileSize(const std::filesystem::path& finalFile,
                                                              const std::filesystem::path& partial,
                                                              std::int64_t reportedTotal) {
  for (const auto& path : {finalFile, partial}) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) continue;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > 0 && size <= static_cast<std::uintmax_t>(INT64_MAX)) return static_cast<std::int64_t>(size);
  }
  if (reportedTotal >= kSmallestByteCount) return reportedTotal;
  return std::nullopt;
}

// Completes the message from ended with name, path, size and kind. An entry without a URL goes out
// with the base values alone, and without a listener the message is dropped.
void DownloadProgressChannel::emitFinished(tk::ValueMap message, const Entry& entry) {
  // 1.
  if (entry->lastURL) {
    const std::filesystem::path& url = *entry->lastURL;
    // 2.
    const std::string path = url.string();
    const auto name = realNames_.find(path);
    if (name != realNames_.end()) message[tk::Value(keys::kName)] = name->second;
    // 3.
    std::filesystem::path finished = url;
    // With "a.zip" known for "Unconfirmed 12.crdownload" the path ends in "a.zip"; with no name
    // known, "report.pdf.part" gives "report.pdf". The path is worked out from names, so the file
    // need not exist there.
    if (name != realNames_.end()) {
      finished = url.parent_path() / name->second;
    } else if (isPartial(url)) {
      finished = url.parent_path() / url.stem();
    }
    message[tk::Value(keys::kPath)] = finished.string();
    // 4.
    if (const auto size = fileSize(finished, url, entry->lastTotalUnits)) message[tk::Value(keys::kSizeBytes)] = *size;
    // 5.
    if (const auto kind = kindDescription(finished)) message[tk::Value(keys::kKind)] = *kind;
  }
  // 6.
  if (eventSink_) eventSink_->success(tk::Value(std::move(message)));
}

// Does not wait for a look-up: "Unconfirmed 12.crdownload" shows as "Unconfirmed 12" until the
// answer is stored, and a later refresh picks up the real name.
std::string DownloadProgressChannel::realName(const std::filesystem::path& url) {
  // 1.
  const std::string path = url.string();
  if (const auto known = realNames_.find(path); known != realNames_.end()) return known->second;
  // 2.
  if (isUnconfirmedDownload(url)) considerLookup(path);
  // 3.
  return isPartial(url) ? url.stem().string() : url.filename().string();
}

// Reached at each refresh while the name is unknown, so it has to hold itself back: one look-up at
// a time per path, 2 s between an answer and the next start, and 10 in all.
void DownloadProgressChannel::considerLookup(const std::string& path) {
  // 1. to 3.
  if (lookingUp_.count(path) != 0) return;
  if (lookupTries_[path] >= kMaxLookups) return;
  if (const auto next = nextLookup_.find(path); next != nextLookup_.end() && next->second > scheduler_.monotonicNow()) {
    return;
  }
  // 4.
  lookingUp_.insert(path);
  // Counted at the start, so look-ups that find nothing use up tries too.
  ++lookupTries_[path];
  // 5. Off the loop, one at a time per path, the answer back on the loop.
  const tk::SchedulerHandle loop = scheduler_.handle();
  // Runs on the loop, so these maps need no lock. An empty answer stores no name, which leaves the
  // path open for another try after the spacing.
  auto done = lifeGuard_.guard([this, path](const std::optional<std::string>& name) {
    lookingUp_.erase(path);
    nextLookup_[path] = scheduler_.monotonicNow() + kLookupSpacing;
    if (name) realNames_[path] = *name;
  });
  // The task works on copies of the look-up and the path and never touches the channel on the
  // queue's thread; setNameLookup can replace lookup_ meanwhile without affecting it.
  lookupQueue_.dispatch([loop, lookup = lookup_, path, done] {
    auto name = lookup(path);
    loop.post([done, name]() mutable { done(name); });
  });
}

// Null once the transfer has ended or for an unknown id, since only tracked_ is searched.
DownloadProgressChannel::Entry DownloadProgressChannel::findById(const std::string& id) const {
  for (const auto& [identity, entry] : tracked_) {
    if (entry->id == id) return entry;
  }
  return nullptr;
}

void DownloadProgressChannel::handle(const tk::MethodCall& call, const tk::MethodResult& result) {
  const std::string* text = call.arguments.toString();
  // 1.
  if (call.method == keys::kPauseMethod || call.method == keys::kResumeMethod || call.method == keys::kCancelMethod) {
    const Entry entry = text != nullptr ? findById(*text) : nullptr;
    if (entry) {
      if (call.method == keys::kPauseMethod) entry->progress->pause();
      if (call.method == keys::kResumeMethod) entry->progress->resume();
      if (call.method == keys::kCancelMethod) entry->progress->cancel();
    }
    // Succeeds even when the id is unknown, as a transfer may end while the request is on its way.
    // The effect of a pause or resume shows in a later list.
    return result.success();
  }
  // 2. The file manager is only shown the path; nothing is opened or run.
  if (call.method == keys::kRevealMethod) {
    if (text != nullptr && !text->empty()) {
      const std::filesystem::path path(*text);
      std::error_code error;
      // symlink_status looks at the link itself, so a link whose target is gone still counts as
      // present and is selected. For a missing file the folder it would be in is opened.
      if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        fileViewer_.selectItem(path);
      } else {
        fileViewer_.openFolder(path.parent_path());
      }
    }
    return result.success();
  }
  // 3.
  if (call.method == keys::kFinderIconMethod) {
    const auto png = platform::squarePng(platform::workspace_icons::fileManagerIcon(kIconPixels), kIconPixels);
    return result.success(png ? tk::Value(*png) : tk::Value());
  }
  // 4.
  if (call.method == keys::kFileIconMethod) {
    if (text == nullptr) return result.success();
    const auto png =
        platform::squarePng(platform::workspace_icons::typeIcon(QString::fromStdString(*text), kIconPixels), kIconPixels);
    // An icon that could not be made is answered with an empty value, not an error.
    return result.success(png ? tk::Value(*png) : tk::Value());
  }
  // 5.
  result.notImplemented();
}

}  // namespace runner
