#pragma once

// The now-playing channels: the adapter's state stream, the control channel
// both sides call on, and the stream of apps producing sound. Plain constants
// only: the host's now-playing source includes this file too.

#include <string_view>

namespace ui::now_playing {

inline constexpr std::string_view kUpdatesChannel = "marovell/now-playing/updates";
inline constexpr std::string_view kControlChannel = "marovell/now-playing/control";
// A list of the bundle identifiers producing sound, about every 2 s while listened to.
inline constexpr std::string_view kAudioOutputChannel = "marovell/audio-output/updates";

// Keys of one now-playing event.
inline constexpr std::string_view kParentBundleIdentifier = "parentApplicationBundleIdentifier";
inline constexpr std::string_view kBundleIdentifier = "bundleIdentifier";
inline constexpr std::string_view kTitle = "title";
inline constexpr std::string_view kArtist = "artist";
inline constexpr std::string_view kAlbum = "album";
inline constexpr std::string_view kPlaying = "playing";
inline constexpr std::string_view kElapsedTime = "elapsedTime";
inline constexpr std::string_view kDuration = "duration";
inline constexpr std::string_view kTimestamp = "timestamp";
inline constexpr std::string_view kArtworkData = "artworkData";

// UI layer to host.
inline constexpr std::string_view kSendMethod = "send";        // the bare command number
inline constexpr std::string_view kSendToMethod = "sendTo";    // {"bundle", "command"}
inline constexpr std::string_view kSeekMethod = "seek";        // {"seconds", "bundle" while held}
inline constexpr std::string_view kSetSpeedMethod = "setSpeed";  // the bare rate
inline constexpr std::string_view kActivateSourceAppMethod = "activateSourceApp";  // the bare bundle
inline constexpr std::string_view kBundleKey = "bundle";
inline constexpr std::string_view kCommandKey = "command";
inline constexpr std::string_view kSecondsKey = "seconds";

// Host to UI layer: the media key's name as a text.
inline constexpr std::string_view kMediaKeyMethod = "mediaKey";

// Playback command numbers.
inline constexpr int kCommandPlay = 0;
inline constexpr int kCommandPause = 1;
inline constexpr int kCommandToggle = 2;
inline constexpr int kCommandNext = 4;
inline constexpr int kCommandPrevious = 5;

}  // namespace ui::now_playing
