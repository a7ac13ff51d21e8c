/*
 * Turns the host's screenshot messages into snapshot values and sends the card's requests back
 * over one control channel. Incoming data goes through `fromMessage`, which yields a full
 * snapshot, a gone one, or nothing when the message must be dropped. Absent fields fall back to
 * defaults, while a present name, size or flag of the wrong type drops the whole message. Nothing
 * here keeps state between messages.
 */
#include "ui/providers/files/screenshot_provider.h"

#include <regex>

#include "channels/screenshot_keys.h"
#include "toolkit/channels/method_channel.h"
#include "ui/providers/common/byte_request.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/common/parsed_stream.h"
#include "ui/providers/common/wire_fields.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = screenshot;

constexpr const char* kDefaultName = "Screenshot";

// A pixel size: absent is 0; anything but a number whose integer part fits drops the message.
std::optional<std::int64_t> pixels(const tk::Value& message, std::string_view key) {
  // Absent and malformed give different results: 0 for an absent size, no value for one
  // `truncatedInteger` refuses. `fromMessage` relies on this to tell a default from a reason to
  // drop.
  const tk::Value* v = wire::present(message, key);
  if (!v) return 0;
  return truncatedInteger(*v);
}

// An unknown or non-text reason becomes none instead of failing, so a gone message still gets
// through.
std::optional<ScreenshotGoneReason> reasonFrom(const tk::Value* value) {
  const std::string* s = value ? value->toString() : nullptr;
  if (!s) return std::nullopt;
  if (*s == keys::kReasonDraggedOut) return ScreenshotGoneReason::draggedOut;
  if (*s == keys::kReasonDeleted) return ScreenshotGoneReason::deleted;
  return std::nullopt;
}

void send(std::string_view method) {
  tk::MethodChannel(uiMessenger(), std::string(keys::kControlChannel)).invokeMethodWithoutReply(std::string(method));
}

}  // namespace

std::string ScreenshotSnapshot::dimensions() const {
  return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

std::string ScreenshotSnapshot::shortName() const {
  // Greedy, so the last " at " before a time wins; \d spelled as ASCII digits.
  static const std::regex kSystemName(R"(^Screenshot .* at ([0-9]{1,2}\.[0-9]{2}\.[0-9]{2}))");
  std::smatch match;
  // The pattern has no end anchor, so text after the time is cut: "Screenshot <date> at 9.41.07
  // (2)" gives "Screenshot 9.41.07".
  if (std::regex_search(name, match, kSystemName)) return "Screenshot " + match[1].str();
  return name;
}

ScreenshotSnapshot ScreenshotSnapshot::leaving(ScreenshotExit how) const {
  // Starts from a default snapshot, so `isGone`, `isDragging` and `goneReason` are reset by not
  // being copied.
  ScreenshotSnapshot copy;
  copy.name = name;
  copy.width = width;
  copy.height = height;
  copy.thumbnailPng = thumbnailPng;
  copy.pendingDelete = how == ScreenshotExit::deleted;
  copy.exit = how;
  return copy;
}

std::optional<ScreenshotSnapshot> ScreenshotSnapshot::fromMessage(const tk::Value& message) {
  // 1.
  if (!message.isMap()) return std::nullopt;
  ScreenshotSnapshot s;
  const std::string* state = wire::text(message, keys::kState);
  // 3. Every state but "shown" means nothing is offered.
  if (!state || *state != keys::kStateShown) {
    // Returns before the other fields are read, so a malformed name or size cannot drop a gone
    // message.
    s.isGone = true;
    s.goneReason = reasonFrom(message.find(keys::kReason));
    return s;
  }
  // 2. and 4.
  s.name = kDefaultName;
  if (const tk::Value* name = wire::present(message, keys::kName)) {
    const std::string* text = name->toString();
    if (!text) return std::nullopt;
    s.name = *text;
  }
  std::optional<std::int64_t> width = pixels(message, keys::kWidth);
  std::optional<std::int64_t> height = pixels(message, keys::kHeight);
  std::optional<bool> dragging = wire::booleanOr(message, keys::kIsDragging, false);
  std::optional<bool> pendingDelete = wire::booleanOr(message, keys::kPendingDelete, false);
  // An empty optional here means a malformed field, since absent ones already hold 0 or false.
  if (!width || !height || !dragging || !pendingDelete) return std::nullopt;
  s.width = *width;
  s.height = *height;
  s.isDragging = *dragging;
  s.pendingDelete = *pendingDelete;
  // A thumbnail that is not bytes is ignored; the rest of the message still counts.
  if (const tk::Value* thumb = message.find(keys::kThumbnailPng); thumb && thumb->isBytes()) s.thumbnailPng = *thumb->toBytes();
  return s;
}

tk::Stream<ScreenshotSnapshot> ScreenshotProvider::updates() {
  return parsedBroadcastStream(keys::kUpdatesChannel, &ScreenshotSnapshot::fromMessage);
}

void ScreenshotControl::lookForNew() { send(keys::kLookForNewMethod); }
void ScreenshotControl::clear() { send(keys::kClearMethod); }
void ScreenshotControl::startDragOut() { send(keys::kStartDragOutMethod); }
void ScreenshotControl::reveal() { send(keys::kRevealMethod); }

tk::Future<std::optional<tk::Bytes>> ScreenshotControl::finderIcon() {
  return requestBytes(keys::kControlChannel, keys::kFinderIconMethod);
}

}  // namespace ui
