#pragma once

// Names, keys and values of the two screenshot channels, shared by the UI
// reader and the host so both sides spell them once. Plain constants only.

#include <string_view>

namespace ui::screenshot {

inline constexpr std::string_view kUpdatesChannel = "marovell/screenshot/updates";
inline constexpr std::string_view kControlChannel = "marovell/screenshot/control";

// Keys of a state message.
inline constexpr std::string_view kState = "state";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kWidth = "width";
inline constexpr std::string_view kHeight = "height";
inline constexpr std::string_view kThumbnailPng = "thumbnailPng";
inline constexpr std::string_view kIsDragging = "isDragging";
inline constexpr std::string_view kPendingDelete = "pendingDelete";
// Always present in "none"; null when no reason applies.
inline constexpr std::string_view kReason = "reason";

// Values of "state".
inline constexpr std::string_view kStateShown = "shown";
inline constexpr std::string_view kStateNone = "none";

// Values of "reason".
inline constexpr std::string_view kReasonDraggedOut = "draggedOut";
inline constexpr std::string_view kReasonDeleted = "deleted";

// Control methods, none with an argument.
inline constexpr std::string_view kLookForNewMethod = "lookForNew";
inline constexpr std::string_view kClearMethod = "clear";
inline constexpr std::string_view kStartDragOutMethod = "startDragOut";
inline constexpr std::string_view kRevealMethod = "reveal";
// Replies the file manager's icon as PNG bytes, or no value.
inline constexpr std::string_view kFinderIconMethod = "finderIcon";
// Accepted and ignored.
inline constexpr std::string_view kIngestMethod = "ingest";

}  // namespace ui::screenshot
