#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_viewer.h"
#include "platform/files/transfer_progress.h"
#include "platform/files/user_folders.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

// The host's half of the transfers: it watches the progress other programs
// publish for files in the Downloads folder while the UI layer listens, sends
// the sorted list of active transfers on "marovell/downloads/updates" when it
// changed (looked at every 0.25 s), reports each transfer once when it ends,
// and answers "marovell/downloads/control". Browsers' unnamed downloads get
// their final names from the browsers' history. Loop-thread only. Not copyable.
class DownloadProgressChannel final : public tk::StreamHandler {
 public:
  // One tracked transfer, shared with the searches for its final file that may
  // outlive its place in the list.
  struct Tracked {
    platform::TransferProgressPointer progress;
    std::string id;
    bool hasEverHadURL{false};
    double lastFraction{0};
    std::string lastName;
    std::string lastOperation{"other"};
    std::optional<std::filesystem::path> lastURL;
    std::int64_t lastTotalUnits{0};
  };

  // Extensions of files a browser or download tool is still writing.
  static constexpr std::array<std::string_view, 6> partialExtensions = {"crdownload", "download",   "part",
                                                                        "partial",    "opdownload", "unconfirmed"};
  static constexpr tk::Duration kRefreshInterval = tk::milliseconds(250);
  static constexpr tk::Duration kRenameRetryDelay = tk::milliseconds(300);
  static constexpr int kLastRenameTry = 10;
  static constexpr tk::Duration kLookupSpacing = tk::seconds(2);
  static constexpr int kMaxLookups = 10;
  static constexpr tk::Duration kRecentWindow = tk::seconds(30);
  static constexpr std::int64_t kSmallestByteCount = 4096;
  static constexpr int kIconPixels = 64;

  using NameLookup = std::function<std::optional<std::string>(const std::string& partialPath)>;

  // Everything borrowed must outlive the channel.
  DownloadProgressChannel(tk::Scheduler& scheduler, const platform::UserFolders& folders,
                          platform::TransferProgressHub& hub, platform::FileViewer& fileViewer);
  ~DownloadProgressChannel() override;
  DownloadProgressChannel(const DownloadProgressChannel&) = delete;
  DownloadProgressChannel& operator=(const DownloadProgressChannel&) = delete;

  // Creates the stream and the control channel, whose handler holds the
  // channel weakly. Call once.
  void registerOn(tk::BinaryMessenger& messenger);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  // The text to show for the transfer of `url` now; may start a background
  // look-up of its final name.
  std::string realName(const std::filesystem::path& url);

  static std::string operationName(const std::optional<std::string>& fileOperationKind);
  // The likely final file of a partial one that was just renamed.
  std::optional<std::filesystem::path> renamedFile(const std::filesystem::path& partial,
                                                   std::int64_t expectedSize) const;
  static std::optional<std::int64_t> fileSize(const std::filesystem::path& finalFile,
                                              const std::filesystem::path& partial, std::int64_t reportedTotal);

  // Seams for tests: where transfer ids and history look-ups come from. The
  // defaults are a seeded serial number and BrowserDownloadNames::lookup.
  void setTransferIdSource(std::function<std::int64_t()> source) { nextTransferId_ = std::move(source); }
  void setNameLookup(NameLookup lookup) { lookup_ = std::move(lookup); }
  const std::map<std::string, std::string>& realNames() const { return realNames_; }
  bool isLookingUp(const std::string& path) const { return lookingUp_.count(path) != 0; }

 private:
  using Entry = std::shared_ptr<Tracked>;

  void handle(const tk::MethodCall& call, const tk::MethodResult& result);
  // The progress object's id, the same for as long as it lives, across
  // cancelled and new listens alike.
  std::string idOf(const platform::TransferProgressPointer& progress);
  void began(const platform::TransferProgressPointer& progress);
  void ended(const platform::TransferProgressPointer& progress);
  void startTimerIfNeeded();
  void publishActive();
  void emitFinished(tk::ValueMap message, const Entry& entry);
  void awaitRenamedFile(const std::filesystem::path& url, const Entry& entry, tk::ValueMap base, int tries);
  void considerLookup(const std::string& path);
  Entry findById(const std::string& id) const;

  tk::Scheduler& scheduler_;
  const platform::UserFolders& folders_;
  platform::TransferProgressHub& hub_;
  platform::FileViewer& fileViewer_;

  std::optional<tk::EventSink> eventSink_;
  std::vector<platform::TransferProgressHub::Token> subscriptionTokens_;
  std::map<const platform::TransferProgress*, Entry> tracked_;
  struct KnownId {
    std::weak_ptr<platform::TransferProgress> progress;
    std::string id;
  };
  std::map<const platform::TransferProgress*, KnownId> ids_;
  tk::Timer timer_;
  std::optional<tk::ValueList> lastEmittedActive_;
  std::map<std::string, std::string> realNames_;
  std::map<std::string, tk::MonoTime> nextLookup_;
  std::map<std::string, int> lookupTries_;
  std::set<std::string> lookingUp_;

  // Publications posted before a cancel are dropped after it.
  std::uint64_t listening_{0};
  std::function<std::int64_t()> nextTransferId_;
  // Raised when the channel goes, so a look-up still running ends at once
  // instead of holding quitting.
  std::shared_ptr<std::atomic<bool>> stopLookups_{std::make_shared<std::atomic<bool>>(false)};
  NameLookup lookup_;
  tk::BinaryMessenger* messenger_{nullptr};
  // Background look-ups run here, at most one at a time, and none outlives
  // the channel.
  tk::WorkQueue lookupQueue_{"history-lookups"};
  // Last: deferred work checks it before touching the channel.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
