#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "toolkit/foundation/future.h"
#include "toolkit/foundation/stream.h"
#include "toolkit/foundation/value.h"

namespace ui {

// What a transfer does. The wire text is the member's name.
enum class TransferOperation { downloading, receiving, copying, uploading, decompressing, compressing, duplicating, other };

std::string_view wireName(TransferOperation operation);
// The member named by `value`; a missing (nullptr), non-text or unknown value is `other`.
TransferOperation transferOperationFrom(const tk::Value* value);

// One active transfer as the host last reported it. An immutable value.
struct DownloadTransfer {
  std::string id;  // the key of pause, resume and cancel
  std::string name;
  TransferOperation operation{TransferOperation::other};
  double fraction{0.0};  // 0..1
  bool indeterminate{false};
  std::optional<std::int64_t> completedUnits;
  std::optional<std::int64_t> totalUnits;
  std::optional<double> secondsRemaining;
  bool isPausable{false};
  bool isPaused{false};
  bool isCancellable{false};

  // Whether a "done of total" byte line means something: a known fraction,
  // at least 4 KB in all, and an operation that counts bytes.
  bool hasByteSizes() const;

  friend bool operator==(const DownloadTransfer&, const DownloadTransfer&) = default;
};

// Every transfer in progress, replacing the previous list; empty when none is.
struct DownloadsActive {
  std::vector<DownloadTransfer> transfers;
  friend bool operator==(const DownloadsActive&, const DownloadsActive&) = default;
};

// One transfer ended, successfully (`completed`) or not.
struct DownloadFinished {
  std::string name;
  std::optional<std::string> path;
  std::optional<std::int64_t> sizeBytes;
  std::optional<std::string> kind;  // the system's kind text, such as "zip archive"
  TransferOperation operation{TransferOperation::other};
  bool completed{false};
  friend bool operator==(const DownloadFinished&, const DownloadFinished&) = default;
};

// An event of the transfer feed; tell the two apart with std::get_if.
using DownloadEvent = std::variant<DownloadsActive, DownloadFinished>;

// Reads one message of the transfer feed. Nothing for a message that is not a
// map, has an unknown "type" or lacks what its type needs, and for one with
// a value of the wrong kind under a known key (the whole message goes, so the
// previous list stays shown). A transfer element without a text "id" and
// "name" is skipped alone.
std::optional<DownloadEvent> parseDownloadEvent(const tk::Value& message);

class DownloadProvider final {
 public:
  DownloadProvider() = delete;
  // The transfer feed on the UI messenger; unreadable messages and error
  // events are dropped and the stream goes on.
  static tk::Stream<DownloadEvent> updates();
};

// Requests to the host's transfer control. Pause, resume, cancel and reveal
// never fail: every failure ends the future quietly. The icon requests give
// nothing on failure, and the views then show their fallback symbols.
class DownloadControl final {
 public:
  DownloadControl() = delete;
  static tk::Future<void> pause(const std::string& id);
  static tk::Future<void> resume(const std::string& id);
  static tk::Future<void> cancel(const std::string& id);
  // Shows the finished file at `path` in the file manager.
  static tk::Future<void> reveal(const std::string& path);

  // The icon of the file type of `name`, asked once per lower-cased
  // extension for the life of the messenger: concurrent askers share the
  // pending request, and one that gave nothing is not asked again.
  static tk::Future<std::optional<tk::Bytes>> fileIcon(std::string_view name);
  // The file manager's icon, asked once for the life of the messenger, even when it failed.
  static tk::Future<std::optional<tk::Bytes>> finderIcon();

 private:
  static tk::Future<void> invoke(std::string_view method, const std::string& argument);
};

// The extension whose icon `fileIcon(name)` asks for: the text after the last
// ".", lower-cased; empty without a ".".
std::string fileIconExtension(std::string_view name);

}  // namespace ui
