/*
 * Holds the latest snapshot and route and, on a change to either or when the pause gate fires,
 * builds a complete update map and sends it to the card; only artwork is sent as a difference. In
 * the other direction, a card command is decoded, handed to one of the Commands functions and
 * answered once that finishes. Updates flow without start(), which only opens the command
 * direction. After dispose() both directions are shut.
 */
#include "ui/providers/now_playing/lock_card_bridge.h"

#include <variant>

#include "channels/lock_card_keys.h"
#include "ui/providers/now_playing/lock_card_command.h"
#include "ui/providers/now_playing/now_playing_provider.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = lock_card;

void put(tk::ValueMap& map, std::string_view key, tk::Value value) { map.insert_or_assign(tk::Value(key), std::move(value)); }

tk::Value optionalNumber(const std::optional<double>& number) { return number ? tk::Value(*number) : tk::Value(); }

// Whole milliseconds since the epoch, rounded towards minus infinity.
std::int64_t floorMilliseconds(tk::WallTime time) {
  // A plain duration_cast would cut towards zero: −1.5 ms gives −2 here, not −1.
  return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

LockCardBridge::Commands LockCardBridge::providerCommands() {
  return Commands{&NowPlayingProvider::send, &NowPlayingProvider::seek, &NowPlayingProvider::setSpeed};
}

LockCardBridge::LockCardBridge(tk::Scheduler& scheduler, Commands commands)
    : channel_(uiMessenger(), std::string(keys::kChannel)),
      commands_(std::move(commands)),
      gate_(kPausedVisibility, [this] { push(); }, scheduler) {}

// Stops the gate while the members push() reads are still alive; they are declared after gate_ and
// so destroyed before it.
LockCardBridge::~LockCardBridge() { dispose(); }

void LockCardBridge::start() {
  if (disposed_) return;
  started_ = true;
  channel_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) { onCall(call, result); });
}

void LockCardBridge::nowPlaying(std::optional<NowPlayingSnapshot> snapshot) {
  if (disposed_) return;
  snapshot_ = std::move(snapshot);
  // The gate is told before push(), which asks it whether the pause has expired.
  if (snapshot_) {
    gate_.update(snapshot_->playing);
  } else {
    gate_.reset();
  }
  push();
}

void LockCardBridge::audioRoute(std::optional<AudioRouteSnapshot> route) {
  if (disposed_) return;
  // Kept even without a snapshot, so that the next visible update carries it.
  route_ = std::move(route);
  if (snapshot_) push();
}

void LockCardBridge::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // A bridge that was never started leaves the channel's handler alone.
  if (started_) channel_.setMethodCallHandler(nullptr);
  gate_.dispose();
}

void LockCardBridge::push() {
  if (disposed_) return;
  // 1.
  if (!snapshot_ || gate_.expired()) {
    // The artwork memory is untouched by hiding, so the same track returning with the same picture
    // does not send it again.
    tk::ValueMap hidden;
    put(hidden, keys::kVisible, false);
    send(std::move(hidden));
    return;
  }
  // 2. and 3.
  tk::ValueMap map = visibleMap(*snapshot_);
  // This records the artwork as sent, so call it only for a map that really goes out.
  addArtworkFields(*snapshot_, map);
  send(std::move(map));
}

tk::ValueMap LockCardBridge::visibleMap(const NowPlayingSnapshot& s) const {
  tk::ValueMap map;
  put(map, keys::kVisible, true);
  put(map, keys::kTitle, s.title);
  put(map, keys::kArtist, s.artist.value_or(""));
  put(map, keys::kBundle, s.bundleIdentifier);
  put(map, keys::kIsPlaying, s.playing);
  put(map, keys::kSpokenWord, NowPlayingProvider::isSpokenWord(s));
  // The stored position, not extrapolated: the card runs its own clock.
  put(map, keys::kElapsed, optionalNumber(s.elapsedSeconds));
  put(map, keys::kDuration, optionalNumber(s.durationSeconds));
  put(map, keys::kTimestampMs, s.timestamp ? tk::Value(floorMilliseconds(*s.timestamp)) : tk::Value());
  // An unknown route is sent as an empty name and built in.
  put(map, keys::kOutputName, route_ ? route_->name : std::string());
  put(map, keys::kOutputBuiltIn, route_ ? route_->isBuiltIn : true);
  return map;
}

void LockCardBridge::addArtworkFields(const NowPlayingSnapshot& snapshot, tk::ValueMap& map) {
  const std::string key = snapshot.trackKey();
  const bool same = lastTrackKey_ == key;
  lastTrackKey_ = key;
  if (snapshot.artwork) {
    // The bytes are compared only within one track; a new track always sends.
    if (same && lastArtwork_ && (lastArtwork_ == snapshot.artwork || *lastArtwork_ == *snapshot.artwork)) return;
    // Also reached when a track's picture arrives late: lastArtwork_ is then null, although the
    // key is the same.
    lastArtwork_ = snapshot.artwork;
    put(map, keys::kArtwork, *snapshot.artwork);
    return;
  }
  // A track that loses its artwork midway sends neither field; only a new track without any clears
  // the picture.
  if (same) return;
  lastArtwork_.reset();
  put(map, keys::kClearArtwork, true);
}

void LockCardBridge::send(tk::ValueMap map) {
  // Nobody waits for the reply: a missing handler (no lock-screen card) and
  // an error reply change nothing here.
  channel_.invokeMethod(std::string(keys::kUpdateMethod), tk::Value(std::move(map)))
      .then([](const tk::Result<tk::Value>&) {});
}

void LockCardBridge::onCall(const tk::MethodCall& call, const tk::MethodResult& result) {
  // 1. Every call is answered with success; only "command" acts.
  const auto command =
      call.method == keys::kCommandMethod ? LockCardCommand::fromArgument(call.arguments) : std::nullopt;
  if (!command || disposed_) {
    result.success();
    return;
  }
  // 2. and 3. The answer follows the action's completion, whatever its outcome.
  tk::Future<void> done = std::visit(
      [this](const auto& action) -> tk::Future<void> {
        using T = std::decay_t<decltype(action)>;
        // The last branch takes whatever is left, so a new action type with a `rate` would end up
        // in setSpeed.
        if constexpr (std::is_same_v<T, LockCardCommand::Transport>) return commands_.send(action.command);
        else if constexpr (std::is_same_v<T, LockCardCommand::Seek>) return commands_.seek(action.position);
        else return commands_.setSpeed(action.rate);
      },
      command->action);
  // `result` is copied because the action may finish after onCall() returns; `this` is not
  // captured, so the reply does not need the bridge.
  done.then([result](const tk::Result<void>&) { result.success(); });
}

}  // namespace ui
