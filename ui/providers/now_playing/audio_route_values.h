#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/foundation/result.h"
#include "toolkit/foundation/value.h"

namespace ui {

// What an output device is, for its glyph.
enum class AudioOutputKind { laptop, earbuds, headphones, speaker };

// First match wins, on the name in lower case: built in is a laptop;
// "airpods" earbuds; "headphone", "headset", "beats", "wh-" or "buds"
// headphones; anything else a speaker.
AudioOutputKind audioOutputKindFor(std::string_view name, bool isBuiltIn);

// The device that plays now.
struct AudioRouteSnapshot {
  std::string name;
  bool isBuiltIn{false};

  // Reads one route event: an error for an event to drop (not a map, a
  // "name" or "isBuiltIn" of another type), nullopt for a null or absent
  // name, else the route ("isBuiltIn" absent means false).
  static tk::Result<std::optional<AudioRouteSnapshot>> fromEvent(const tk::Value& event);

  friend bool operator==(const AudioRouteSnapshot&, const AudioRouteSnapshot&) = default;
};

// One selectable output device.
struct AudioOutputDevice {
  std::int64_t id{0};
  std::string name;
  bool isBuiltIn{false};
  bool isCurrent{false};

  AudioOutputKind kind() const { return audioOutputKindFor(name, isBuiltIn); }

  // The devices of a "list" reply, in order. Null gives none; so does any
  // flaw, all or nothing: not a list, an element that is not a map, a value of
  // the wrong type, or an "id" that is not finite or lies outside 64 bits.
  static std::vector<AudioOutputDevice> listFromReply(const tk::Value& reply);

  friend bool operator==(const AudioOutputDevice&, const AudioOutputDevice&) = default;
};

// The system volume of the default output.
struct AudioVolume {
  bool supported{false};
  double volume{0.0};  // 0 to 1
  bool muted{false};

  // Reads a "getVolume" reply. Null and any flaw give the neutral value; a
  // non-finite volume reads as 0 and one outside 0..1 is clamped.
  static AudioVolume fromReply(const tk::Value& reply);

  friend bool operator==(const AudioVolume&, const AudioVolume&) = default;
};

// Reads a "select" reply: only a boolean true is a switch.
bool selectedFromReply(const tk::Value& reply);

}  // namespace ui
