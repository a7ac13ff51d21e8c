#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/channels/method_channel.h"
#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/providers/now_playing/audio_route_values.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"
#include "ui/providers/now_playing/now_playing_visibility_gate.h"

namespace ui {

// Keeps the host's lock-screen media card in step with now playing and the
// audio route ("update" on "marovell/lock-card"), and turns the card's
// buttons ("command") into now-playing commands. A paused player stays on the
// card for 300 s. Artwork crosses only when the track or the picture changes.
// Made on the UI messenger of its creation. Loop-thread only; not copyable.
class LockCardBridge final {
 public:
  static constexpr tk::Duration kPausedVisibility = tk::seconds(300);

  // Where the card's commands go; the now-playing provider's by default.
  struct Commands {
    std::function<tk::Future<void>(int command)> send;
    std::function<tk::Future<void>(tk::Duration position)> seek;
    std::function<tk::Future<void>(double rate)> setSpeed;
  };
  static Commands providerCommands();

  explicit LockCardBridge(tk::Scheduler& scheduler = tk::Scheduler::instance(), Commands commands = providerCommands());
  ~LockCardBridge();
  LockCardBridge(const LockCardBridge&) = delete;
  LockCardBridge& operator=(const LockCardBridge&) = delete;

  // Takes over the host's calls on the channel.
  void start();
  // Every arbitrated now-playing value: nullopt hides the card at once.
  void nowPlaying(std::optional<NowPlayingSnapshot> snapshot);
  // Every route value; pushed only once a snapshot is held.
  void audioRoute(std::optional<AudioRouteSnapshot> route);
  // Removes the handler and stops the gate; nothing is sent or acted on after.
  void dispose();

 private:
  void push();
  tk::ValueMap visibleMap(const NowPlayingSnapshot& snapshot) const;
  void addArtworkFields(const NowPlayingSnapshot& snapshot, tk::ValueMap& map);
  void send(tk::ValueMap map);
  void onCall(const tk::MethodCall& call, const tk::MethodResult& result);

  tk::MethodChannel channel_;
  Commands commands_;
  NowPlayingVisibilityGate gate_;
  std::optional<NowPlayingSnapshot> snapshot_;
  std::optional<AudioRouteSnapshot> route_;
  std::optional<std::string> lastTrackKey_;
  std::shared_ptr<const tk::Bytes> lastArtwork_;
  bool started_{false};
  bool disposed_{false};
};

}  // namespace ui
