#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// The system's audio object store: devices, the default devices, and the
// per-process audio objects, each with properties addressed by
// (selector, scope, element). Loop-thread only; listeners run on the loop,
// on a later turn than the change that caused them.

using AudioObjectId = std::uint32_t;
inline constexpr AudioObjectId kAudioObjectUnknown = 0;
inline constexpr AudioObjectId kAudioSystemObject = 1;

constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

namespace audio_property {
// System object.
inline constexpr std::uint32_t kProcessObjectList = fourCharCode("prs#");
inline constexpr std::uint32_t kDevices = fourCharCode("dev#");
inline constexpr std::uint32_t kDefaultOutputDevice = fourCharCode("dOut");
inline constexpr std::uint32_t kDefaultSystemOutputDevice = fourCharCode("sOut");
inline constexpr std::uint32_t kDefaultInputDevice = fourCharCode("dIn ");
// Process objects.
inline constexpr std::uint32_t kProcessPid = fourCharCode("ppid");
inline constexpr std::uint32_t kProcessBundleId = fourCharCode("pbid");
inline constexpr std::uint32_t kProcessIsRunningInput = fourCharCode("piri");
inline constexpr std::uint32_t kProcessIsRunningOutput = fourCharCode("piro");
// Devices.
inline constexpr std::uint32_t kStreams = fourCharCode("stm#");
inline constexpr std::uint32_t kTransportType = fourCharCode("tran");
inline constexpr std::uint32_t kName = fourCharCode("lnam");
inline constexpr std::uint32_t kVolumeScalar = fourCharCode("volm");
inline constexpr std::uint32_t kMute = fourCharCode("mute");
inline constexpr std::uint32_t kDeviceIsRunningSomewhere = fourCharCode("gone");
}  // namespace audio_property

inline constexpr std::uint32_t kAudioScopeGlobal = fourCharCode("glob");
inline constexpr std::uint32_t kAudioScopeOutput = fourCharCode("outp");
inline constexpr std::uint32_t kAudioScopeInput = fourCharCode("inpt");
inline constexpr std::uint32_t kAudioElementMain = 0;

inline constexpr std::uint32_t kTransportBuiltIn = fourCharCode("bltn");
inline constexpr std::uint32_t kTransportAggregate = fourCharCode("grup");
inline constexpr std::uint32_t kTransportBluetooth = fourCharCode("blue");
inline constexpr std::uint32_t kTransportUsb = fourCharCode("usb ");

struct PropertyAddress {
  std::uint32_t selector{0};
  std::uint32_t scope{kAudioScopeGlobal};
  std::uint32_t element{kAudioElementMain};

  friend auto operator<=>(const PropertyAddress&, const PropertyAddress&) = default;
};

// What a property holds. Bundle identifiers and names are strings; object and
// device lists are lists of ids.
using PropertyValue = std::variant<std::uint32_t, std::int32_t, float, std::string, std::vector<AudioObjectId>>;

// 0 is never a valid listener id: addListener answers 0 when it fails.
using ListenerId = std::uint64_t;

class CoreAudio {
 public:
  virtual ~CoreAudio() = default;

  // Whether the system publishes per-process audio objects ('prs#' and the
  // process properties). Where it does not, their users report nothing.
  virtual bool supportsProcessObjects() const = 0;

  virtual bool hasProperty(AudioObjectId object, const PropertyAddress& address) const = 0;
  // The property's size in bytes: 4 per number or list entry, 8 for a string
  // (a reference). nullopt on an error (unknown object or property).
  virtual std::optional<std::uint32_t> dataSize(AudioObjectId object, const PropertyAddress& address) const = 0;
  virtual std::optional<PropertyValue> read(AudioObjectId object, const PropertyAddress& address) const = 0;
  // False when the property does not exist, is not settable to that value, or
  // the write fails.
  virtual bool write(AudioObjectId object, const PropertyAddress& address, const PropertyValue& value) = 0;

  // Runs `listener` on the loop after every change of the property. The id
  // names this very listener for removeListener(); 0 means it was not added.
  virtual ListenerId addListener(AudioObjectId object, const PropertyAddress& address,
                                 std::function<void()> listener) = 0;
  // Removes the listener added under `id` for that object and address; a
  // notification already queued for it does not run.
  virtual bool removeListener(AudioObjectId object, const PropertyAddress& address, ListenerId id) = 0;

  // Typed reads: nullopt on an error or a value of another size. A 4-byte
  // integer reads as either signedness, as the raw bytes would.
  std::optional<std::uint32_t> readUInt32(AudioObjectId object, const PropertyAddress& address) const;
  std::optional<std::int32_t> readInt32(AudioObjectId object, const PropertyAddress& address) const;
  std::optional<float> readFloat32(AudioObjectId object, const PropertyAddress& address) const;
  std::optional<std::string> readString(AudioObjectId object, const PropertyAddress& address) const;

  // A list of object ids read the way the system hands it out: ask the size,
  // prepare size / 4 entries of 0, read into them. Empty on any error or a
  // size of 0. Entries the read leaves unfilled (the list shrank in between)
  // stay 0, the unknown object, for which every later read fails.
  std::vector<AudioObjectId> readObjectList(AudioObjectId object, const PropertyAddress& address) const;

  // The size dataSize() answers for a value: 4 per number or list entry, 8
  // for a string.
  static std::uint32_t dataSizeOf(const PropertyValue& value);
};

}  // namespace platform
