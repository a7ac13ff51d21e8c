#pragma once

// Names, keys and values of the two shelf channels, shared by the UI reader
// and the host so both sides spell them once. Plain constants only.

#include <string_view>

namespace ui::shelf {

inline constexpr std::string_view kUpdatesChannel = "marovell/shelf/updates";
inline constexpr std::string_view kControlChannel = "marovell/shelf/control";

// Keys of a state message.
inline constexpr std::string_view kState = "state";
inline constexpr std::string_view kDisplayName = "displayName";
inline constexpr std::string_view kCopiedBytes = "copiedBytes";
inline constexpr std::string_view kTotalBytes = "totalBytes";
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kPendingDelete = "pendingDelete";
inline constexpr std::string_view kIsDragging = "isDragging";
inline constexpr std::string_view kSizeBytes = "sizeBytes";
inline constexpr std::string_view kKindDescription = "kindDescription";
inline constexpr std::string_view kItemCount = "itemCount";
inline constexpr std::string_view kWordCount = "wordCount";
inline constexpr std::string_view kThumbnailPng = "thumbnailPng";
inline constexpr std::string_view kReason = "reason";

// Values of "state".
inline constexpr std::string_view kStateCopying = "copying";
inline constexpr std::string_view kStateHolding = "holding";
inline constexpr std::string_view kStateEmpty = "empty";

// Values of "kind".
inline constexpr std::string_view kKindFile = "file";
inline constexpr std::string_view kKindFolder = "folder";
inline constexpr std::string_view kKindText = "text";

// Values of "reason".
inline constexpr std::string_view kReasonDraggedOut = "draggedOut";
inline constexpr std::string_view kReasonDeleted = "deleted";

// Control methods; both reply success with no value.
inline constexpr std::string_view kStartDragOutMethod = "startDragOut";
inline constexpr std::string_view kClearMethod = "clear";

}  // namespace ui::shelf
