#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio_property_listeners.h"
#include "platform/audio/core_audio.h"
#include "platform/audio/pulse_audio_state.h"
#include "toolkit/scheduling/scheduler.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_io_event;
struct pa_operation;

namespace platform {

class Logger;
struct PulseLink;

// The audio object store of the session's sound server, over the PulseAudio
// client protocol (which PipeWire desktops serve too). Output devices are the
// sinks, input devices the sources that are not monitors, process objects the
// processes that name themselves on their streams. The server's own thread
// only copies what it hears into plain values and posts them to the loop:
// reads answer from the loop's copy, and every change arrives as the server's
// subscription events, never by asking again.
//
// Without a server (none at start, or it went away) the store holds no
// device and no process, as an empty system would, and connects again when
// the server's socket appears. Loop-thread only. Not copyable.
class PulseAudioCoreAudio final : public CoreAudio {
 public:
  // `server`: an address as PULSE_SERVER takes it; nullopt for the session's
  // own server, found the way every client of the session finds it. The
  // logger, when given, hears "Audio: PulseAudio" when a server answers and
  // "Audio: unavailable" when none does or it goes away.
  explicit PulseAudioCoreAudio(tk::Scheduler& scheduler = tk::Scheduler::instance(), Logger* logger = nullptr,
                               std::optional<std::string> server = std::nullopt);
  ~PulseAudioCoreAudio() override;
  PulseAudioCoreAudio(const PulseAudioCoreAudio&) = delete;
  PulseAudioCoreAudio& operator=(const PulseAudioCoreAudio&) = delete;

  // Connects and waits for the server's first answer, which a local server
  // gives at once; true when it accepted. The devices arrive on later turns.
  // The client library is opened here, not before: without it the log says
  // why, then "Audio: unavailable". Call once.
  bool start();
  // Whether the loop has heard that a server is connected.
  bool isConnected() const { return connected_; }

  bool supportsProcessObjects() const override { return true; }
  bool hasProperty(AudioObjectId object, const PropertyAddress& address) const override;
  std::optional<std::uint32_t> dataSize(AudioObjectId object, const PropertyAddress& address) const override;
  std::optional<PropertyValue> read(AudioObjectId object, const PropertyAddress& address) const override;
  // The default output ('dOut', 'sOut'), and the volume and mute of an
  // output device. Waits for the server's answer, so true means it is done.
  bool write(AudioObjectId object, const PropertyAddress& address, const PropertyValue& value) override;
  ListenerId addListener(AudioObjectId object, const PropertyAddress& address, std::function<void()> listener) override;
  bool removeListener(AudioObjectId object, const PropertyAddress& address, ListenerId id) override;

 private:
  friend struct PulseLink;
  // A file's identity: inode numbers are reused, so its change time too.
  using SocketFile = std::array<std::int64_t, 4>;
  using StartOperation = std::function<pa_operation*(pa_context*, void (*)(pa_context*, int, void*), void*)>;

  void connectLocked();
  void dropContextLocked();
  void connectionUp();
  void connectionLost();
  void serverMayHaveAppeared();
  void watchForServer();
  std::optional<SocketFile> socketFile() const;
  void report(bool available);
  void refresh();
  bool runOperation(const StartOperation& start);
  const PulseDevice* sinkWithId(AudioObjectId id);
  bool selectDefaultSink(const PropertyValue& value);
  bool setVolume(const PulseDevice& sink, const PropertyValue& value);
  bool setMute(const PulseDevice& sink, const PropertyValue& value);

  tk::Scheduler& scheduler_;
  Logger* logger_{nullptr};
  std::optional<std::string> server_;
  // Where the server's socket appears, when the address names one.
  std::optional<std::string> socketPath_;
  tk::LifeGuard alive_;

  // Touched under the server thread's lock.
  pa_threaded_mainloop* mainloop_{nullptr};
  pa_context* context_{nullptr};
  std::unique_ptr<PulseLink> link_;
  std::unique_ptr<PulseLink> watchLink_;
  pa_io_event* watchEvent_{nullptr};

  // The loop's side.
  std::uint64_t generation_{0};
  bool connected_{false};
  bool connecting_{false};
  std::optional<bool> reported_;
  int inotifyFd_{-1};
  int watchDescriptor_{-1};
  std::string watchedFolder_;
  // The socket file of the last try: one a server left behind when it went
  // away is not tried again, a new one is.
  std::optional<SocketFile> triedSocket_;
  // A socket that just appeared may not accept yet: a few more tries.
  int retriesLeft_{0};
  tk::Timer retry_;
  PulseServerState state_;
  PulseObjectIds ids_;
  AudioPropertyMap properties_;
  AudioPropertyListeners listeners_;
};

}  // namespace platform
