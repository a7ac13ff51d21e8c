/*
 * Turns the host's transfer messages into typed events and sends pause, resume, cancel, reveal and
 * icon requests back to it. A feed message enters at parseDownloadEvent, which picks a reader by
 * the type text; each reader checks its required texts first and then collects faults in the other
 * fields, so that one wrong value withholds the event. Icon answers are kept as shared futures in
 * a process-wide cache, which is emptied when the messenger's generation changes.
 */
#include "ui/providers/files/download_provider.h"

#include <QString>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "channels/downloads_keys.h"
#include "toolkit/channels/method_channel.h"
#include "ui/providers/common/byte_request.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/common/parsed_stream.h"
#include "ui/providers/common/strict_fields.h"
#include "ui/providers/common/wire_fields.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = downloads;

// Both directions of the mapping read this one table. An operation without a row here would be
// named kOperationOther by wireName and could not be recognised by transferOperationFrom.
constexpr std::array<std::pair<TransferOperation, std::string_view>, 8> kOperationNames = {{
    {TransferOperation::downloading, keys::kOperationDownloading},
    {TransferOperation::receiving, keys::kOperationReceiving},
    {TransferOperation::copying, keys::kOperationCopying},
    {TransferOperation::uploading, keys::kOperationUploading},
    {TransferOperation::decompressing, keys::kOperationDecompressing},
    {TransferOperation::compressing, keys::kOperationCompressing},
    {TransferOperation::duplicating, keys::kOperationDuplicating},
    {TransferOperation::other, keys::kOperationOther},
}};

// 0..1, where a negative value or -0 gives +0 and NaN gives 1 (std::clamp
// keeps both as they are).
double clampedFraction(double f) {
  // NaN has to be caught first: every comparison with it is false, so it would pass the next test
  // and std::min would hand it back unchanged.
  if (std::isnan(f)) return 1.0;
  if (f <= 0.0) return 0.0;
  return std::min(f, 1.0);
}

// An empty result skips this element alone, while `failed` condemns the whole list. The flag is
// raised here but not cleared, so a good element after a bad one does not hide the fault.
std::optional<DownloadTransfer> readTransfer(const tk::Value& element, bool& failed) {
  if (!element.isMap()) return std::nullopt;
  const std::string* id = wire::text(element, keys::kId);
  const std::string* name = wire::text(element, keys::kName);
  if (!id || !name) return std::nullopt;
  wire::StrictFields read{element};
  DownloadTransfer t;
  t.id = *id;
  t.name = *name;
  // Does not go through `read`, so an unknown or non-text operation becomes `other` without
  // failing the message.
  t.operation = transferOperationFrom(element.find(keys::kOperation));
  // Without a fraction the bar starts at 0; a reported 1.7 is cut to 1.
  t.fraction = clampedFraction(read.real(keys::kFraction).value_or(0.0));
  t.indeterminate = read.flag(keys::kIndeterminate);
  t.isPausable = read.flag(keys::kIsPausable);
  t.isPaused = read.flag(keys::kIsPaused);
  t.isCancellable = read.flag(keys::kIsCancellable);
  t.completedUnits = read.count(keys::kCompletedUnits);
  t.totalUnits = read.count(keys::kTotalUnits);
  t.secondsRemaining = read.real(keys::kSecondsRemaining);
  // `read` remembers a fault from any of the reads above, so this test has to stay behind the last
  // of them.
  if (read.failed) failed = true;
  return t;
}

// An empty list is still an event, and it clears the transfers shown. A missing or non-list value
// gives no event.
std::optional<DownloadEvent> readActive(const tk::Value& message) {
  const tk::Value* transfers = message.find(keys::kTransfers);
  const tk::ValueList* list = transfers ? transfers->toList() : nullptr;
  if (!list) return std::nullopt;
  DownloadsActive active;
  bool failed = false;
  for (const tk::Value& element : *list) {
    if (auto t = readTransfer(element, failed)) active.transfers.push_back(std::move(*t));
  }
  // Tested after the loop, so a fault in the last element also withholds the good ones before it.
  if (failed) return std::nullopt;
  return active;
}

std::optional<DownloadEvent> readFinished(const tk::Value& message) {
  const std::string* name = wire::text(message, keys::kName);
  if (!name) return std::nullopt;
  wire::StrictFields read{message};
  DownloadFinished f;
  f.name = *name;
  f.operation = transferOperationFrom(message.find(keys::kOperation));
  f.completed = read.flag(keys::kCompleted);
  f.path = read.text(keys::kPath);
  f.kind = read.text(keys::kKind);
  f.sizeBytes = read.count(keys::kSizeBytes);
  if (read.failed) return std::nullopt;
  return f;
}

using IconRequest = tk::Future<std::optional<tk::Bytes>>;

// The process-wide icon requests. They belong to the messenger they were
// asked on: a new messenger (a test's own) starts with none.
struct IconCache {
  std::uint64_t generation{0};
  // Keyed by the result of fileIconExtension, so names without a "." and names ending in one share
  // the empty key.
  std::map<std::string, IconRequest> byExtension;
  std::optional<IconRequest> finder;
};

// Compares the generation at every call and replaces the contents in place. Go through this
// function each time, since a reference kept from earlier would skip the check.
IconCache& iconCache() {
  static IconCache cache;
  if (cache.generation != uiMessengerGeneration()) cache = IconCache{uiMessengerGeneration()};
  return cache;
}

}  // namespace

std::string_view wireName(TransferOperation operation) {
  for (const auto& [member, name] : kOperationNames)
    if (member == operation) return name;
  return keys::kOperationOther;
}

TransferOperation transferOperationFrom(const tk::Value* value) {
  const std::string* s = value ? value->toString() : nullptr;
  if (!s) return TransferOperation::other;
  for (const auto& [member, name] : kOperationNames)
    if (name == *s) return member;
  return TransferOperation::other;
}

bool DownloadTransfer::hasByteSizes() const {
  // The total is tested for presence before it is dereferenced. 4096 units pass and 4095 do not,
  // and a missing completed count is enough for a no.
  if (indeterminate || !totalUnits || *totalUnits < 4096 || !completedUnits) return false;
  switch (operation) {
    case TransferOperation::downloading:
    case TransferOperation::receiving:
    case TransferOperation::copying:
    case TransferOperation::uploading:
    case TransferOperation::duplicating:
      return true;
    // Decompressing, compressing and other end here whatever their counts are, and so would a new
    // operation without its own case.
    default:
      return false;
  }
}

std::optional<DownloadEvent> parseDownloadEvent(const tk::Value& message) {
  // 1. Only maps carry events.
  if (!message.isMap()) return std::nullopt;
  // 2.-4. By "type".
  const std::string* type = wire::text(message, keys::kType);
  if (!type) return std::nullopt;
  if (*type == keys::kTypeActive) return readActive(message);
  if (*type == keys::kTypeFinished) return readFinished(message);
  return std::nullopt;
}

tk::Stream<DownloadEvent> DownloadProvider::updates() {
  return parsedBroadcastStream(keys::kUpdatesChannel, parseDownloadEvent);
}

tk::Future<void> DownloadControl::invoke(std::string_view method, const std::string& argument) {
  tk::MethodChannel channel(uiMessenger(), std::string(keys::kControlChannel));
  // The callback below captures this promise by value, because the reply can come after the
  // function has returned.
  tk::Promise<void> done;
  // Whatever the reply, the caller hears only that it came: the next feed
  // message shows what the host did.
  channel.invokeMethod(std::string(method), tk::Value(argument)).then([done](const tk::Result<tk::Value>&) {
    done.succeed();
  });
  return done.future();
}

tk::Future<void> DownloadControl::pause(const std::string& id) { return invoke(keys::kPauseMethod, id); }
tk::Future<void> DownloadControl::resume(const std::string& id) { return invoke(keys::kResumeMethod, id); }
tk::Future<void> DownloadControl::cancel(const std::string& id) { return invoke(keys::kCancelMethod, id); }
tk::Future<void> DownloadControl::reveal(const std::string& path) { return invoke(keys::kRevealMethod, path); }

// "archive.tar.GZ" gives "gz", ".profile" gives "profile" and "notes." gives an empty text.
// Lower-casing goes through QString, so letters outside ASCII are folded too.
std::string fileIconExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view ext = name.substr(dot + 1);
  return QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())).toLower().toStdString();
}

tk::Future<std::optional<tk::Bytes>> DownloadControl::fileIcon(std::string_view name) {
  std::string extension = fileIconExtension(name);
  auto& requests = iconCache().byExtension;
  if (auto found = requests.find(extension); found != requests.end()) return found->second;
  IconRequest request = requestBytes(keys::kControlChannel, keys::kFileIconMethod, tk::Value(extension));
  // The future is stored before its answer is known, which lets a second caller join it.
  // `extension` may be moved only now, as the request above still reads it.
  requests.emplace(std::move(extension), request);
  return request;
}

tk::Future<std::optional<tk::Bytes>> DownloadControl::finderIcon() {
  IconCache& cache = iconCache();
  if (!cache.finder) cache.finder = requestBytes(keys::kControlChannel, keys::kFinderIconMethod);
  return *cache.finder;
}

}  // namespace ui
