/*
 * Turns the host's shelf messages into ShelfSnapshot values and sends one command back. Each event
 * on the updates channel goes through fromMessage, which picks one of three shapes by the state
 * text and fills just the fields of that shape. An event that yields no snapshot is left out of
 * the stream. The drag request travels the other way, on a separate control channel, and changes
 * no snapshot here.
 */
#include "ui/providers/files/shelf_provider.h"

#include <algorithm>

#include "channels/shelf_keys.h"
#include "toolkit/channels/method_channel.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/common/parsed_stream.h"
#include "ui/providers/common/strict_fields.h"
#include "ui/providers/common/wire_fields.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = shelf;

std::optional<ShelfItemKind> kindFrom(const std::string& name) {
  if (name == keys::kKindFile) return ShelfItemKind::file;
  if (name == keys::kKindFolder) return ShelfItemKind::folder;
  if (name == keys::kKindText) return ShelfItemKind::text;
  return std::nullopt;
}

}  // namespace

std::optional<double> ShelfSnapshot::copyFraction() const {
  // A total of zero or less gives no fraction, which also keeps the division defined. 3 of 4 bytes
  // give 0.75, and 5 of 4 are held at 1.
  if (!copiedBytes || !totalBytes || *totalBytes <= 0) return std::nullopt;
  return std::clamp(static_cast<double>(*copiedBytes) / static_cast<double>(*totalBytes), 0.0, 1.0);
}

std::optional<ShelfSnapshot> ShelfSnapshot::fromMessage(const tk::Value& message) {
  // 1.
  if (!message.isMap()) return std::nullopt;
  const std::string* state = wire::text(message, keys::kState);
  if (!state) return std::nullopt;
  ShelfSnapshot s;
  // The reader collects failures in its `failed` flag, so the branches can read fields freely as
  // long as the flag is tested before the snapshot is returned.
  wire::StrictFields read{message};
  if (*state == keys::kStateCopying) {
    // 2.
    const std::string* name = wire::text(message, keys::kDisplayName);
    if (!name) return std::nullopt;
    s.isCopying = true;
    s.displayName = *name;
    s.copiedBytes = read.count(keys::kCopiedBytes);
    s.totalBytes = read.count(keys::kTotalBytes);
  } else if (*state == keys::kStateHolding) {
    // 3.
    const std::string* kind = wire::text(message, keys::kKind);
    const std::string* name = wire::text(message, keys::kDisplayName);
    if (!kind || !name) return std::nullopt;
    s.kind = kindFrom(*kind);
    // An unknown kind drops the whole message.
    if (!s.kind) return std::nullopt;
    s.displayName = *name;
    // Read outside the strict reader: a thumbnail that is not bytes is skipped and the item is
    // still shown.
    if (const tk::Value* thumb = message.find(keys::kThumbnailPng); thumb && thumb->isBytes())
      s.thumbnailPng = *thumb->toBytes();
    s.sizeBytes = read.count(keys::kSizeBytes);
    s.itemCount = read.count(keys::kItemCount);
    s.wordCount = read.count(keys::kWordCount);
    s.kindDescription = read.text(keys::kKindDescription);
    s.pendingDelete = read.flag(keys::kPendingDelete);
    s.isDragging = read.flag(keys::kIsDragging);
  } else {
    // 4.
    s.isEmpty = true;
    // Any state text other than copying or holding lands here as empty, and an unknown reason
    // leaves emptyReason unset.
    std::optional<std::string> reason = read.text(keys::kReason);
    if (reason == keys::kReasonDraggedOut) s.emptyReason = ShelfEmptyReason::draggedOut;
    if (reason == keys::kReasonDeleted) s.emptyReason = ShelfEmptyReason::deleted;
  }
  // 5.
  if (read.failed) return std::nullopt;
  return s;
}

tk::Stream<ShelfSnapshot> ShelfProvider::updates() {
  return parsedBroadcastStream(keys::kUpdatesChannel, &ShelfSnapshot::fromMessage);
}

void ShelfControl::startDragOut() {
  tk::MethodChannel(uiMessenger(), std::string(keys::kControlChannel))
      .invokeMethodWithoutReply(std::string(keys::kStartDragOutMethod));
}

}  // namespace ui
