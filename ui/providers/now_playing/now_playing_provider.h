#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "toolkit/foundation/future.h"
#include "toolkit/foundation/stream.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"

namespace ui {

class NowPlayingArbiter;

// The UI layer's way to now playing: the arbitrated stream and the playback
// commands to the host. One arbiter per UI messenger, made on first use and
// kept for the life of that messenger. Commands return the channel call's
// future; no caller waits for it and a failure changes nothing. Loop-thread only.
class NowPlayingProvider final {
 public:
  NowPlayingProvider() = delete;

  // A broadcast view of the arbiter's decisions: a snapshot, or nullopt when
  // nothing is to be shown. A late listener gets no earlier event.
  static tk::Stream<std::optional<NowPlayingSnapshot>> updates();

  // A command number (2 toggle, 4 next, 5 previous); to the held app while
  // one is held, else to the system player.
  static tk::Future<void> send(int command);
  // An absolute position, whole milliseconds as seconds.
  static tk::Future<void> seek(tk::Duration position);
  static tk::Future<void> setSpeed(double rate);
  static tk::Future<void> activateSourceApp(const std::string& bundleIdentifier);

  // Installs the one handler of the host's calls on the control channel: only
  // "mediaKey" with a text reaches `handler`; every call is answered with an
  // empty success. An empty handler removes it.
  static void setMediaKeyHandler(std::function<void(const std::string& key)> handler);

  // The podcast and audiobook apps, which get 15-second skips and the speed capsule.
  static bool isSpokenWord(const NowPlayingSnapshot& snapshot);

  // The arbiter of the current UI messenger.
  static NowPlayingArbiter& arbiter();
};

}  // namespace ui
