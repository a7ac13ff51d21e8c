#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The kinds of file operation a publisher may name.
namespace file_operation_kind {
inline constexpr const char* kDownloading = "downloading";
inline constexpr const char* kReceiving = "receiving";
inline constexpr const char* kCopying = "copying";
inline constexpr const char* kUploading = "uploading";
inline constexpr const char* kDecompressingAfterDownloading = "decompressingAfterDownloading";
inline constexpr const char* kDuplicating = "duplicating";
}  // namespace file_operation_kind

// One transfer another program publishes for a file. Thread-safe: the
// publisher updates it on its own thread while readers take snapshots.
class TransferProgress final {
 public:
  struct State {
    std::optional<std::filesystem::path> fileUrl;
    std::optional<std::string> fileOperationKind;
    double fractionCompleted{0};
    bool isIndeterminate{false};
    std::int64_t completedUnitCount{0};
    std::int64_t totalUnitCount{0};
    // Seconds; none when the publisher gives no estimate.
    std::optional<double> estimatedTimeRemaining;
    bool isPausable{false};
    bool isPaused{false};
    bool isCancellable{false};
    bool isCancelled{false};
  };

  TransferProgress() = default;
  explicit TransferProgress(State state) : state_(std::move(state)) {}
  TransferProgress(const TransferProgress&) = delete;
  TransferProgress& operator=(const TransferProgress&) = delete;

  State state() const;
  // The publisher's change, made under the lock.
  void update(const std::function<void(State&)>& change);
  // Sets the unit counts and the fraction they make.
  void setUnits(std::int64_t completed, std::int64_t total);

  // Requests from readers; each acts only where the flag allows it.
  void pause();
  void resume();
  void cancel();

 private:
  mutable std::mutex mutex_;
  State state_;
};

using TransferProgressPointer = std::shared_ptr<TransferProgress>;
// Called when a progress is published, on any thread; returns what to call
// when it is unpublished.
using PublishingHandler = std::function<std::function<void()>(const TransferProgressPointer&)>;

// Transfer progress publications for the files of a folder. Thread-safe.
class TransferProgressHub {
 public:
  using Token = std::uint64_t;
  virtual ~TransferProgressHub() = default;
  // Hears every progress published for a file in `folder`, those published
  // already included. The handler may be called on any thread.
  virtual Token subscribe(const std::filesystem::path& folder, PublishingHandler handler) = 0;
  // Stops the handler; unpublishing handlers it returned are no longer called.
  virtual void unsubscribe(Token token) = 0;
};

// Publications made by tests and the demo, from any thread. Linux has no
// system-wide registry of transfers, so the program's hub stays empty.
class SimulatedTransferProgressHub final : public TransferProgressHub {
 public:
  Token subscribe(const std::filesystem::path& folder, PublishingHandler handler) override;
  void unsubscribe(Token token) override;

  // Makes `progress` known to every subscriber whose folder holds its file (a
  // progress without a file reaches every subscriber).
  void publish(const TransferProgressPointer& progress);
  void unpublish(const TransferProgressPointer& progress);
  std::size_t subscriberCount() const;

 private:
  struct Subscriber {
    std::filesystem::path folder;
    PublishingHandler handler;
    std::map<const TransferProgress*, std::function<void()>> unpublishing;
  };
  static bool reaches(const Subscriber& subscriber, const TransferProgress& progress);
  // Hands one subscriber a publication, outside the lock.
  void tell(Token token, Subscriber& subscriber, const TransferProgressPointer& progress);

  mutable std::mutex mutex_;
  Token nextToken_{1};
  std::map<Token, std::shared_ptr<Subscriber>> subscribers_;
  std::vector<TransferProgressPointer> published_;
};

}  // namespace platform
