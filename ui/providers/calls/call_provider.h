#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/foundation/stream.h"
#include "toolkit/foundation/value.h"

namespace ui {

// Whether a call is live or over. The wire name is the member name.
enum class CallState { inCall, ended };

// What the host can do for a call on request. The wire name is the member name.
enum class CallAction { open };

// The member whose wire name equals `value`; nullopt for any other text and
// for values that are not texts.
std::optional<CallState> parseCallState(const tk::Value& value);
std::string_view wireName(CallState state);
std::string_view wireName(CallAction action);

// One call as the host reports it. An immutable value: copies are independent.
struct CallEvent {
  std::string id;
  CallState state{CallState::inCall};
  // As the host reports it; may be empty or blank.
  std::string appName;
  std::optional<std::string> appId;
  // Trimmed, never empty: a blank title is stored as nullopt.
  std::optional<std::string> title;
  bool video{false};
  std::optional<tk::WallTime> connectedAt;
  // Encoded image bytes of the app's icon.
  std::optional<tk::Bytes> icon;
  std::set<CallAction> actions;

  // A copy in which only `connectedAt` is replaced.
  CallEvent copyWith(std::optional<tk::WallTime> newConnectedAt) const;

  // Reads one map of the call stream. nullopt for a value that is not a map,
  // lacks a text "id" or "appName", or carries an unknown "state"; also
  // nullopt for a map the stream would have to drop as malformed: an
  // "appId" or "title" that is not a text, or a "connectedAtMs" outside the
  // representable dates. "video" counts only when it is the boolean true; a
  // missing or non-list "actions" means {open}.
  static std::optional<CallEvent> fromMap(const tk::Value& value);

  friend bool operator==(const CallEvent&, const CallEvent&) = default;
};

// The call stream of the host, parsed. Malformed messages and error events are
// dropped so the stream never ends on a bad message.
class CallProvider final {
 public:
  CallProvider() = delete;
  // A new pipeline over the broadcast stream of the call updates channel on
  // the UI messenger at each call.
  static tk::Stream<CallEvent> updates();
};

// The call control channel. Never fails: every failure of the channel (no
// handler, an error reply, a reply that is not a boolean) is the answer false.
class CallControl final {
 public:
  CallControl() = delete;
  // Asks the host to act on call `id`; true when it activated or launched the
  // call's app.
  static tk::Future<bool> perform(const std::string& id, CallAction action);
};

}  // namespace ui
