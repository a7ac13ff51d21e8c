#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "toolkit/channels/event_channel.h"
#include "toolkit/foundation/stream.h"
#include "ui/ui_messenger.h"

namespace ui {

// A new broadcast stream over the event channel `channel` on the UI
// messenger, each event read by `parse` (a value to an optional record).
// Events that `parse` cannot read and error events are dropped, so a bad
// message never ends the stream and never reaches a listener.
template <typename Parse>
auto parsedBroadcastStream(std::string_view channel, Parse parse) {
  using Parsed = std::invoke_result_t<Parse, const tk::Value&>;
  using Record = typename Parsed::value_type;
  tk::EventChannel events(uiMessenger(), std::string(channel));
  return events.receiveBroadcastStream()
      .map([parse](const tk::Value& v) -> Parsed { return parse(v); })
      .where([](const Parsed& r) { return r.has_value(); })
      .map([](const Parsed& r) -> Record { return *r; })
      .swallowErrors();
}

}  // namespace ui
