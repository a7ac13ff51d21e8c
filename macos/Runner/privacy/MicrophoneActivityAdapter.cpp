/*
 * Follows two Core Audio properties: which device is the default input, and whether that device is
 * running anywhere. A new default device moves the running listener over to it, a changed running
 * flag is read again, and both paths end in report(), which hands the value to the current sink. A
 * listener id of 0 means that none is registered.
 */
#include "macos/Runner/privacy/MicrophoneActivityAdapter.h"

namespace runner {

namespace {

const platform::PropertyAddress kDefaultInputDeviceAddress{platform::audio_property::kDefaultInputDevice};
const platform::PropertyAddress kRunningSomewhereAddress{platform::audio_property::kDeviceIsRunningSomewhere};

}  // namespace

void MicrophoneActivityAdapter::start(EventSink sink) {
  eventSink_ = std::move(sink);
  // The sink is already replaced here, so a repeated start emits nothing itself but sends later
  // changes to the new sink.
  if (isListening_) return;
  isListening_ = true;
  attachToDefaultInputDevice();
  defaultDeviceListener_ = audio_.addListener(platform::kAudioSystemObject, kDefaultInputDeviceAddress,
                                              guard_.guard([this] { attachToDefaultInputDevice(); }));
}

void MicrophoneActivityAdapter::stop() {
  eventSink_ = nullptr;
  if (!isListening_) return;
  isListening_ = false;
  detachFromObservedDevice();
  if (defaultDeviceListener_ != 0)
    audio_.removeListener(platform::kAudioSystemObject, kDefaultInputDeviceAddress, defaultDeviceListener_);
  defaultDeviceListener_ = 0;
}

void MicrophoneActivityAdapter::attachToDefaultInputDevice() {
  // Must come before the new id is stored, because removing the running listener needs the old
  // device's id.
  detachFromObservedDevice();
  const auto device = audio_.readUInt32(platform::kAudioSystemObject, kDefaultInputDeviceAddress);
  // The unknown object is how the system says there is no input device.
  if (!device || *device == platform::kAudioObjectUnknown) {
    report(false);
    return;
  }
  observedDeviceId_ = *device;
  runningListener_ = audio_.addListener(*device, kRunningSomewhereAddress, guard_.guard([this] { emitCurrentState(); }));
  emitCurrentState();
}

void MicrophoneActivityAdapter::detachFromObservedDevice() {
  if (!observedDeviceId_) return;
  if (runningListener_ != 0) audio_.removeListener(*observedDeviceId_, kRunningSomewhereAddress, runningListener_);
  runningListener_ = 0;
  observedDeviceId_.reset();
}

void MicrophoneActivityAdapter::emitCurrentState() {
  if (!observedDeviceId_) {
    report(false);
    return;
  }
  const auto running = audio_.readUInt32(*observedDeviceId_, kRunningSomewhereAddress);
  report(running.value_or(0) != 0);
}

void MicrophoneActivityAdapter::report(bool inUse) const {
  if (eventSink_) eventSink_(inUse);
}

}  // namespace runner
