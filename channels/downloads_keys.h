#pragma once

// Names, keys and values of the two transfer channels, shared by the UI
// reader and the host so both sides spell them once. Plain constants only.

#include <string_view>

namespace ui::downloads {

inline constexpr std::string_view kUpdatesChannel = "marovell/downloads/updates";
inline constexpr std::string_view kControlChannel = "marovell/downloads/control";

// Every message's "type".
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kTypeActive = "active";
inline constexpr std::string_view kTypeFinished = "finished";

// "active": the list of transfer maps.
inline constexpr std::string_view kTransfers = "transfers";

// Keys of a transfer map.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kOperation = "operation";
inline constexpr std::string_view kIndeterminate = "indeterminate";
inline constexpr std::string_view kFraction = "fraction";
inline constexpr std::string_view kCompletedUnits = "completedUnits";
inline constexpr std::string_view kTotalUnits = "totalUnits";
inline constexpr std::string_view kSecondsRemaining = "secondsRemaining";
inline constexpr std::string_view kIsPausable = "isPausable";
inline constexpr std::string_view kIsPaused = "isPaused";
inline constexpr std::string_view kIsCancellable = "isCancellable";

// Keys of "finished" besides "name" and "operation".
inline constexpr std::string_view kCompleted = "completed";
inline constexpr std::string_view kPath = "path";
inline constexpr std::string_view kSizeBytes = "sizeBytes";
inline constexpr std::string_view kKind = "kind";

// Values of "operation". The UI also knows "compressing", never sent.
inline constexpr std::string_view kOperationDownloading = "downloading";
inline constexpr std::string_view kOperationReceiving = "receiving";
inline constexpr std::string_view kOperationCopying = "copying";
inline constexpr std::string_view kOperationUploading = "uploading";
inline constexpr std::string_view kOperationDecompressing = "decompressing";
inline constexpr std::string_view kOperationDuplicating = "duplicating";
inline constexpr std::string_view kOperationCompressing = "compressing";
inline constexpr std::string_view kOperationOther = "other";

// Control methods; the argument is one bare value.
inline constexpr std::string_view kPauseMethod = "pause";
inline constexpr std::string_view kResumeMethod = "resume";
inline constexpr std::string_view kCancelMethod = "cancel";
inline constexpr std::string_view kRevealMethod = "reveal";
inline constexpr std::string_view kFileIconMethod = "fileIcon";
inline constexpr std::string_view kFinderIconMethod = "finderIcon";

}  // namespace ui::downloads
