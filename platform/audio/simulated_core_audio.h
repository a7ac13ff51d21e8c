#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/audio/audio_property_listeners.h"
#include "platform/audio/core_audio.h"

namespace platform {

// An audio object store whose state tests and the demo set directly. Every
// change made here or through write() notifies that property's listeners on
// the loop. Loop-thread only. Not copyable.
class SimulatedCoreAudio final : public CoreAudio {
 public:
  SimulatedCoreAudio();
  ~SimulatedCoreAudio() override;
  SimulatedCoreAudio(const SimulatedCoreAudio&) = delete;
  SimulatedCoreAudio& operator=(const SimulatedCoreAudio&) = delete;

  // --- Raw state ---
  void setSupportsProcessObjects(bool supported);
  void setProperty(AudioObjectId object, const PropertyAddress& address, PropertyValue value);
  void removeProperty(AudioObjectId object, const PropertyAddress& address);
  // Makes reads (and size queries) or writes of one property fail.
  void setReadFails(AudioObjectId object, const PropertyAddress& address, bool fails);
  void setWriteFails(AudioObjectId object, const PropertyAddress& address, bool fails);
  // Makes the size query answer `size` bytes whatever the value holds, as when
  // a list changes between the size query and the read; nullopt restores it.
  void setDataSizeOverride(AudioObjectId object, const PropertyAddress& address, std::optional<std::uint32_t> size);

  // --- Devices ---
  struct Device {
    AudioObjectId id{kAudioObjectUnknown};
    std::string name;
    // nullopt: the transport type cannot be read.
    std::optional<std::uint32_t> transport{kTransportBuiltIn};
    bool hasOutputStreams{true};
    // Volume per output element (0 is the main element); empty: no volume control.
    std::map<std::uint32_t, float> volumes{{kAudioElementMain, 0.5f}};
    // nullopt: the device has no mute control.
    std::optional<bool> muted{false};
  };
  // Adds the device to the end of the system's device list.
  void addDevice(const Device& device);
  void removeDevice(AudioObjectId id);
  void setDefaultOutputDevice(AudioObjectId id);
  void setDefaultInputDevice(AudioObjectId id);
  void setDeviceRunningSomewhere(AudioObjectId id, bool running);

  // --- Per-process objects ---
  struct Process {
    AudioObjectId object{kAudioObjectUnknown};
    std::int32_t pid{0};
    std::string bundleId;
    bool runningInput{false};
    bool runningOutput{false};
  };
  // Adds the process object to the end of the system's process list.
  void addProcess(const Process& process);
  void removeProcess(AudioObjectId object);
  void setProcessRunning(AudioObjectId object, bool input, bool output);

  // --- Observation ---
  struct Write {
    AudioObjectId object;
    PropertyAddress address;
    PropertyValue value;
  };
  // Every write attempted through write(), successful or not, in order.
  const std::vector<Write>& writes() const { return writes_; }
  void clearWrites() { writes_.clear(); }
  std::size_t listenerCount(AudioObjectId object, const PropertyAddress& address) const;
  std::optional<PropertyValue> value(AudioObjectId object, const PropertyAddress& address) const;

  // --- CoreAudio ---
  bool supportsProcessObjects() const override { return supportsProcessObjects_; }
  bool hasProperty(AudioObjectId object, const PropertyAddress& address) const override;
  std::optional<std::uint32_t> dataSize(AudioObjectId object, const PropertyAddress& address) const override;
  std::optional<PropertyValue> read(AudioObjectId object, const PropertyAddress& address) const override;
  bool write(AudioObjectId object, const PropertyAddress& address, const PropertyValue& value) override;
  ListenerId addListener(AudioObjectId object, const PropertyAddress& address, std::function<void()> listener) override;
  bool removeListener(AudioObjectId object, const PropertyAddress& address, ListenerId id) override;

 private:
  using Key = std::pair<AudioObjectId, PropertyAddress>;

  void notify(const Key& key);
  void appendToList(AudioObjectId object, std::uint32_t selector, AudioObjectId id);
  void removeFromList(AudioObjectId object, std::uint32_t selector, AudioObjectId id);
  void removeObject(AudioObjectId object);
  bool isDevice(AudioObjectId id) const;
  std::vector<AudioObjectId>& listAt(const Key& key);

  bool supportsProcessObjects_{true};
  std::map<Key, PropertyValue> properties_;
  std::set<Key> readFailures_;
  std::set<Key> writeFailures_;
  std::map<Key, std::uint32_t> sizeOverrides_;
  std::vector<Write> writes_;
  AudioPropertyListeners listeners_;
};

}  // namespace platform
