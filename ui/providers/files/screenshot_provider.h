#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/foundation/future.h"
#include "toolkit/foundation/stream.h"
#include "toolkit/foundation/value.h"

namespace ui {

// Why the host stopped offering a screenshot. The wire text is the member's name.
enum class ScreenshotGoneReason { draggedOut, deleted };

// How the card is leaving; set by the shell through `leaving`, never read from the wire.
enum class ScreenshotExit { none, draggedOut, deleted };

// The screenshot the host offers, or its absence. An immutable value.
struct ScreenshotSnapshot {
  bool isGone{false};
  std::string name;  // "Screenshot" when the host gave none; empty when gone
  std::int64_t width{0};
  std::int64_t height{0};
  std::optional<tk::Bytes> thumbnailPng;
  bool isDragging{false};
  bool pendingDelete{false};
  ScreenshotExit exit{ScreenshotExit::none};
  std::optional<ScreenshotGoneReason> goneReason;

  // "3024 × 1964".
  std::string dimensions() const;
  // "Screenshot 9.41.07" for the system's "Screenshot <date> at 9.41.07"; any
  // other name whole.
  std::string shortName() const;
  // A copy for the card leaving by `exit`: not dragging, pending delete
  // exactly when deleted, never gone.
  ScreenshotSnapshot leaving(ScreenshotExit exit) const;

  // Reads one message of the screenshot feed; none when it must be dropped.
  static std::optional<ScreenshotSnapshot> fromMessage(const tk::Value& message);

  friend bool operator==(const ScreenshotSnapshot&, const ScreenshotSnapshot&) = default;
};

class ScreenshotProvider final {
 public:
  ScreenshotProvider() = delete;
  // The screenshot feed on the UI messenger; unreadable messages and error
  // events are dropped and the stream goes on.
  static tk::Stream<ScreenshotSnapshot> updates();
};

// Requests to the host's screenshot catcher. The four without a result are
// sent without waiting; their replies and failures are ignored.
class ScreenshotControl final {
 public:
  ScreenshotControl() = delete;
  static void lookForNew();
  static void clear();
  static void startDragOut();
  static void reveal();
  // The file manager's icon; nothing on any failure or a reply that is not bytes.
  static tk::Future<std::optional<tk::Bytes>> finderIcon();
};

}  // namespace ui
