#pragma once

#include "channels/privacy_activity_keys.h"
#include "macos/Runner/privacy/BooleanActivityChannel.h"
#include "macos/Runner/privacy/MicrophoneActivityAdapter.h"

namespace runner {

// "marovell/microphone-activity/updates": whether the default input device is
// in use by any process, read from the audio store.
class MicrophoneActivityChannel final : public BooleanActivityChannel {
 public:
  static constexpr const char* kChannelName = ui::privacy_activity::kMicrophoneUpdatesChannel.data();

  explicit MicrophoneActivityChannel(platform::CoreAudio& audio)
      : BooleanActivityChannel(kChannelName), adapter_(audio) {}

  const MicrophoneActivityAdapter& adapter() const { return adapter_; }

 protected:
  void startWatching(std::function<void(bool)> sink) override { adapter_.start(std::move(sink)); }
  void stopWatching() override { adapter_.stop(); }

 private:
  MicrophoneActivityAdapter adapter_;
};

}  // namespace runner
