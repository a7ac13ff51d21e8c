/*
 * Turns a lock-screen card's command argument into a typed request without acting on it.
 * fromArgument() sends a map to fromMap(), which reads a kind and then the number that kind needs,
 * and matches a bare text against the transport names.
 */
#include "ui/providers/now_playing/lock_card_command.h"

#include "channels/lock_card_keys.h"
#include "channels/now_playing_keys.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"

namespace ui {
namespace {

namespace keys = lock_card;

// A missing key and a value that is not a number both end as nullopt, so callers need one check.
std::optional<double> numberAt(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  return v ? v->toDouble() : std::nullopt;
}

std::optional<LockCardCommand> fromMap(const tk::Value& map) {
  const tk::Value* kind = map.find(keys::kKind);
  const std::string* name = kind ? kind->toString() : nullptr;
  if (!name) return std::nullopt;
  if (*name == keys::kKindSeek) {
    const auto seconds = numberAt(map, keys::kSeekSeconds);
    // Seconds of 12.3456 give a position of 12346 ms; an unusable number stops here instead of
    // becoming position 0.
    const auto position = seconds ? wholeMilliseconds(*seconds) : std::nullopt;
    if (!position) return std::nullopt;
    return LockCardCommand{LockCardCommand::Seek{*position}};
  }
  if (*name == keys::kKindSpeed) {
    const auto rate = numberAt(map, keys::kSpeedRate);
    if (!rate) return std::nullopt;
    return LockCardCommand{LockCardCommand::Speed{*rate}};
  }
  return std::nullopt;
}

}  // namespace

std::optional<LockCardCommand> LockCardCommand::fromArgument(const tk::Value& argument) {
  if (argument.isMap()) return fromMap(argument);
  const std::string* text = argument.toString();
  if (!text) return std::nullopt;
  if (*text == keys::kCommandPrevious) return LockCardCommand{Transport{now_playing::kCommandPrevious}};
  if (*text == keys::kCommandToggle) return LockCardCommand{Transport{now_playing::kCommandToggle}};
  if (*text == keys::kCommandNext) return LockCardCommand{Transport{now_playing::kCommandNext}};
  return std::nullopt;
}

}  // namespace ui
