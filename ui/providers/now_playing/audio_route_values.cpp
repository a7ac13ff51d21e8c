/*
 * Reads the host's untyped audio messages into routes, devices and volumes, and sorts devices into
 * kinds by name. The readers share helpers that tell an absent field, which takes a default, from
 * one of the wrong type, which spoils the message. What a spoiled message becomes depends on the
 * caller: an error for a route event, an empty list for devices, a neutral value for the volume.
 * No state is kept between calls.
 */
#include "ui/providers/now_playing/audio_route_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "channels/audio_route_keys.h"

namespace ui {
namespace {

namespace keys = audio_route;

std::string lowerCase(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, so bytes above 127 must arrive as
  // unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&text](std::string_view part) { return text.find(part) != std::string::npos; });
}

// An optional field: absent or null gives `fallback`; another kind is a flaw.
std::optional<bool> boolOr(const tk::Value& map, std::string_view key, bool fallback) {
  const tk::Value* v = map.find(key);
  if (!v || v->isNull()) return fallback;
  // An empty result means a flaw, while a contained false is a valid answer; callers must test the
  // optional before its value.
  return v->toBool();
}

// A device id: any number, a fraction dropped. Doubles are checked before
// they become integers: 2^63 itself is out of range.
std::optional<std::int64_t> deviceId(const tk::Value& value) {
  // Integers are tried first because a double holds whole numbers exactly only up to 2^53, and a
  // large id could change on the way.
  if (auto i = value.toInt()) return i;
  const auto d = value.toDouble();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  const double whole = std::trunc(*d);
  // The bounds differ because -2^63 fits in 64 bits and 2^63 does not. Without this test the cast
  // would be undefined; 7.9 passes and becomes 7.
  if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

std::optional<AudioOutputDevice> deviceFrom(const tk::Value& element) {
  if (!element.isMap()) return std::nullopt;
  const tk::Value* id = element.find(keys::kId);
  const auto parsedId = id ? deviceId(*id) : std::nullopt;
  if (!parsedId) return std::nullopt;
  AudioOutputDevice device;
  device.id = *parsedId;
  // A missing or null name leaves the device with an empty one, but a name of another type rejects
  // it.
  if (const tk::Value* name = element.find(keys::kName); name && !name->isNull()) {
    if (!name->isString()) return std::nullopt;
    device.name = *name->toString();
  }
  const auto builtIn = boolOr(element, keys::kIsBuiltIn, false);
  const auto current = boolOr(element, keys::kIsCurrent, false);
  if (!builtIn || !current) return std::nullopt;
  device.isBuiltIn = *builtIn;
  device.isCurrent = *current;
  return device;
}

}  // namespace

AudioOutputKind audioOutputKindFor(std::string_view name, bool isBuiltIn) {
  // The flag outranks the name, so a built-in device called "Headphones" is still a laptop.
  if (isBuiltIn) return AudioOutputKind::laptop;
  const std::string lower = lowerCase(name);
  // The order of the tests decides names that match twice: "Beats AirPods" is earbuds because this
  // test comes first.
  if (containsAny(lower, {"airpods"})) return AudioOutputKind::earbuds;
  if (containsAny(lower, {"headphone", "headset", "beats"})) return AudioOutputKind::headphones;
  if (containsAny(lower, {"wh-", "buds"})) return AudioOutputKind::headphones;
  return AudioOutputKind::speaker;
}

tk::Result<std::optional<AudioRouteSnapshot>> AudioRouteSnapshot::fromEvent(const tk::Value& event) {
  if (!event.isMap()) return tk::Error::codecError("audio route: not a map");
  const tk::Value* name = event.find(keys::kName);
  if (name && !name->isNull() && !name->isString()) return tk::Error::codecError("audio route: \"name\" is not a text");
  const auto builtIn = boolOr(event, keys::kIsBuiltIn, false);
  // Checked before the missing name is handled, so an event with no name and a malformed flag is
  // an error, not an empty route.
  if (!builtIn) return tk::Error::codecError("audio route: \"isBuiltIn\" is not a bool");
  // A successful result holding nothing, which the stream delivers as "no route".
  if (!name || name->isNull()) return std::optional<AudioRouteSnapshot>();
  return std::optional<AudioRouteSnapshot>(AudioRouteSnapshot{*name->toString(), *builtIn});
}

std::vector<AudioOutputDevice> AudioOutputDevice::listFromReply(const tk::Value& reply) {
  const tk::ValueList* list = reply.toList();
  if (!list) return {};
  std::vector<AudioOutputDevice> devices;
  devices.reserve(list->size());
  for (const tk::Value& element : *list) {
    auto device = deviceFrom(element);
    if (!device) return {};
    devices.push_back(std::move(*device));
  }
  return devices;
}

AudioVolume AudioVolume::fromReply(const tk::Value& reply) {
  if (!reply.isMap()) return {};
  const auto supported = boolOr(reply, keys::kSupported, false);
  const auto muted = boolOr(reply, keys::kMuted, false);
  // Tests for wrong types, not for false: a reply that says unsupported still goes on to have its
  // volume read.
  if (!supported || !muted) return {};
  double volume = 0.0;
  if (const tk::Value* v = reply.find(keys::kVolume); v && !v->isNull()) {
    const auto number = v->toDouble();
    if (!number) return {};
    // Infinity is caught before the clamp and becomes 0, not full volume; 1.7 becomes 1.
    volume = std::isfinite(*number) ? std::clamp(*number, 0.0, 1.0) : 0.0;
  }
  return AudioVolume{*supported, volume, *muted};
}

bool selectedFromReply(const tk::Value& reply) { return reply.toBool().value_or(false); }

}  // namespace ui
