/*
 * Typed reads on top of the virtual-style read() and dataSize() calls: each fetches a value and
 * checks which type it holds. A failed read and a value of an unsuitable type look the same to the
 * caller, none or an empty list.
 */
#include "platform/audio/core_audio.h"

#include <algorithm>

namespace platform {

std::optional<std::uint32_t> CoreAudio::readUInt32(AudioObjectId object, const PropertyAddress& address) const {
  auto value = read(object, address);
  if (!value) return std::nullopt;
  if (const auto* u = std::get_if<std::uint32_t>(&*value)) return *u;
  // A signed value is accepted with its bits kept, so -1 reads as 4294967295; readInt32() does the
  // reverse.
  if (const auto* i = std::get_if<std::int32_t>(&*value)) return static_cast<std::uint32_t>(*i);
  return std::nullopt;
}

std::optional<std::int32_t> CoreAudio::readInt32(AudioObjectId object, const PropertyAddress& address) const {
  auto value = read(object, address);
  if (!value) return std::nullopt;
  if (const auto* i = std::get_if<std::int32_t>(&*value)) return *i;
  if (const auto* u = std::get_if<std::uint32_t>(&*value)) return static_cast<std::int32_t>(*u);
  return std::nullopt;
}

std::optional<float> CoreAudio::readFloat32(AudioObjectId object, const PropertyAddress& address) const {
  auto value = read(object, address);
  if (!value) return std::nullopt;
  if (const auto* f = std::get_if<float>(&*value)) return *f;
  return std::nullopt;
}

std::optional<std::string> CoreAudio::readString(AudioObjectId object, const PropertyAddress& address) const {
  auto value = read(object, address);
  if (!value) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&*value)) return std::move(*s);
  return std::nullopt;
}

std::vector<AudioObjectId> CoreAudio::readObjectList(AudioObjectId object, const PropertyAddress& address) const {
  auto size = dataSize(object, address);
  if (!size || *size == 0) return {};
  // The size asked for first fixes the length of the result. If it was 12 bytes, three entries are
  // returned: a read giving two ids leaves the last as kAudioObjectUnknown, and one giving five is
  // cut to three.
  std::vector<AudioObjectId> entries(*size / 4, kAudioObjectUnknown);
  auto value = read(object, address);
  if (!value) return {};
  const auto* ids = std::get_if<std::vector<AudioObjectId>>(&*value);
  if (!ids) return {};
  std::copy_n(ids->begin(), std::min(ids->size(), entries.size()), entries.begin());
  return entries;
}

// A list takes 4 bytes per id, matching the division in readObjectList(); a string counts as 8
// whatever its length.
std::uint32_t CoreAudio::dataSizeOf(const PropertyValue& value) {
  if (const auto* list = std::get_if<std::vector<AudioObjectId>>(&value))
    return static_cast<std::uint32_t>(list->size() * 4);
  if (std::holds_alternative<std::string>(value)) return 8;
  return 4;
}

}  // namespace platform
