#include "ui/providers/calls/call_provider.h"

#include <cstdint>
#include <string>

#include "toolkit/channels/method_channel.h"
#include "channels/call_activity_keys.h"
#include "ui/providers/common/parsed_stream.h"
#include "ui/providers/common/trimmed_text.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = call_activity;

// The widest span of dates the UI layer represents: a hundred million days on
// either side of the epoch. It keeps the conversion to microseconds far from
// overflowing a 64-bit count.
constexpr std::int64_t kMaxEpochMilliseconds = 8'640'000'000'000'000;

// Outcome of reading an optional text field: absent, a text, or a value of
// another type that makes the whole message unreadable.
struct OptionalText {
  bool malformed{false};
  std::optional<std::string> text;
};

OptionalText readOptionalText(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  if (!v) return {};
  if (const std::string* s = v->toString()) return {false, *s};
  // A null stands for an absent key: the codec has no other way to say "none".
  if (v->isNull()) return {};
  return {true, std::nullopt};
}

std::set<CallAction> readActions(const tk::Value& map) {
  const tk::Value* v = map.find(keys::kActions);
  const tk::ValueList* list = v ? v->toList() : nullptr;
  if (!list) return {CallAction::open};
  std::set<CallAction> actions;
  for (const tk::Value& element : *list) {
    const std::string* name = element.toString();
    if (name && *name == wireName(CallAction::open)) actions.insert(CallAction::open);
  }
  return actions;
}

}  // namespace

std::optional<CallState> parseCallState(const tk::Value& value) {
  const std::string* s = value.toString();
  if (!s) return std::nullopt;
  if (*s == keys::kStateInCall) return CallState::inCall;
  if (*s == keys::kStateEnded) return CallState::ended;
  return std::nullopt;
}

std::string_view wireName(CallState state) {
  return state == CallState::inCall ? keys::kStateInCall : keys::kStateEnded;
}

std::string_view wireName(CallAction) { return keys::kActionOpen; }

CallEvent CallEvent::copyWith(std::optional<tk::WallTime> newConnectedAt) const {
  CallEvent copy = *this;
  copy.connectedAt = newConnectedAt;
  return copy;
}

std::optional<CallEvent> CallEvent::fromMap(const tk::Value& value) {
  // 1. Only maps carry events.
  if (!value.isMap()) return std::nullopt;

  // 2. The three fields without which there is no call.
  const tk::Value* id = value.find(keys::kId);
  const tk::Value* state = value.find(keys::kState);
  const tk::Value* appName = value.find(keys::kAppName);
  if (!id || !id->isString() || !appName || !appName->isString() || !state) return std::nullopt;
  std::optional<CallState> parsedState = parseCallState(*state);
  if (!parsedState) return std::nullopt;

  CallEvent event;
  event.id = *id->toString();
  event.state = *parsedState;
  event.appName = *appName->toString();

  // 3. The connection time: only an integer counts, and one past the dates we
  //    can represent makes the message unreadable. The range is checked before
  //    the count is scaled to microseconds.
  if (const tk::Value* ms = value.find(keys::kConnectedAtMs)) {
    if (std::optional<std::int64_t> count = ms->toInt()) {
      if (*count > kMaxEpochMilliseconds || *count < -kMaxEpochMilliseconds) return std::nullopt;
      event.connectedAt = tk::WallTime(std::chrono::milliseconds(*count));
    }
  }

  // 4. The actions the host offers.
  event.actions = readActions(value);

  // 5. Optional texts: any other type makes the message unreadable.
  OptionalText appId = readOptionalText(value, keys::kAppId);
  OptionalText title = readOptionalText(value, keys::kTitle);
  if (appId.malformed || title.malformed) return std::nullopt;
  event.appId = std::move(appId.text);
  if (title.text) {
    std::string t = trimmed(*title.text);
    if (!t.empty()) event.title = std::move(t);
  }

  // 6. Only a real true is a video call.
  const tk::Value* video = value.find(keys::kVideo);
  event.video = video && video->toBool().value_or(false);

  // 7. The icon only as the codec's byte array.
  if (const tk::Value* icon = value.find(keys::kIcon); icon && icon->isBytes()) event.icon = *icon->toBytes();

  return event;
}

tk::Stream<CallEvent> CallProvider::updates() {
  return parsedBroadcastStream(keys::kUpdatesChannel, [](const tk::Value& v) { return CallEvent::fromMap(v); });
}

tk::Future<bool> CallControl::perform(const std::string& id, CallAction action) {
  tk::MethodChannel channel(uiMessenger(), std::string(keys::kControlChannel));
  tk::ValueMap arguments;
  arguments.emplace(tk::Value(keys::kPerformId), tk::Value(id));
  arguments.emplace(tk::Value(keys::kPerformAction), tk::Value(wireName(action)));
  tk::Promise<bool> answer;
  channel.invokeMethod(std::string(keys::kPerformMethod), tk::Value(std::move(arguments)))
      .then([answer](const tk::Result<tk::Value>& reply) {
        // Anything but a boolean true, failures included, is "not done".
        answer.succeed(reply.ok() && reply.value().toBool().value_or(false));
      });
  return answer.future();
}

}  // namespace ui
