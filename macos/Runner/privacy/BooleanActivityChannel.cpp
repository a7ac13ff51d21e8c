/*
 * Starts the subclass's watcher on listen, with a sink that wraps each boolean as a success event,
 * and stops that watcher on cancel.
 */
#include "macos/Runner/privacy/BooleanActivityChannel.h"

namespace runner {

void BooleanActivityChannel::registerOn(tk::BinaryMessenger& messenger) {
  tk::EventChannel(messenger, channelName_).setStreamHandler(this);
}

std::optional<tk::Error> BooleanActivityChannel::onListen(const tk::Value&, tk::EventSink events) {
  startWatching([events](bool inUse) { events.success(tk::Value(inUse)); });
  return std::nullopt;
}

std::optional<tk::Error> BooleanActivityChannel::onCancel(const tk::Value&) {
  stopWatching();
  return std::nullopt;
}

}  // namespace runner
