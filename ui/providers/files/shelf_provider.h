#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/foundation/stream.h"
#include "toolkit/foundation/value.h"

namespace ui {

// What the shelf holds. The wire text is the member's name.
enum class ShelfItemKind { file, folder, text };

// Why the shelf became empty. The wire text is the member's name.
enum class ShelfEmptyReason { draggedOut, deleted };

// The shelf's state as the host last reported it: empty, copying or holding.
// An immutable value.
struct ShelfSnapshot {
  bool isEmpty{false};
  bool isCopying{false};
  std::optional<ShelfItemKind> kind;            // holding
  std::optional<std::string> displayName;       // copying, holding
  std::optional<tk::Bytes> thumbnailPng;        // holding
  std::optional<std::int64_t> sizeBytes;        // holding
  std::optional<std::string> kindDescription;   // holding
  std::optional<std::int64_t> itemCount;        // holding, folders
  std::optional<std::int64_t> wordCount;        // holding, texts
  std::optional<std::int64_t> copiedBytes;      // copying
  std::optional<std::int64_t> totalBytes;       // copying
  bool pendingDelete{false};
  bool isDragging{false};
  std::optional<ShelfEmptyReason> emptyReason;  // empty

  // copied / total in 0..1 when both are known and the total is above 0.
  std::optional<double> copyFraction() const;

  // Reads one message of the shelf feed; none when it must be dropped.
  static std::optional<ShelfSnapshot> fromMessage(const tk::Value& message);

  friend bool operator==(const ShelfSnapshot&, const ShelfSnapshot&) = default;
};

class ShelfProvider final {
 public:
  ShelfProvider() = delete;
  // The shelf feed on the UI messenger; unreadable messages and error events
  // are dropped and the stream goes on.
  static tk::Stream<ShelfSnapshot> updates();
};

class ShelfControl final {
 public:
  ShelfControl() = delete;
  // Asks the host to start dragging the held item out; the reply and any
  // failure are ignored (the item then simply stays held).
  static void startDragOut();
};

}  // namespace ui
