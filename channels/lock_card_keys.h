#pragma once

// The lock-screen card's channel: the UI layer pushes the now-playing state
// with "update", the host's card sends its buttons back with "command". Plain
// constants only: the host's lock-card channel includes this file too.

#include <string_view>

namespace ui::lock_card {

inline constexpr std::string_view kChannel = "marovell/lock-card";

// UI layer to host: one map, answered with null at once.
inline constexpr std::string_view kUpdateMethod = "update";
inline constexpr std::string_view kVisible = "visible";
inline constexpr std::string_view kTitle = "title";
inline constexpr std::string_view kArtist = "artist";
inline constexpr std::string_view kBundle = "bundle";
inline constexpr std::string_view kIsPlaying = "isPlaying";
inline constexpr std::string_view kSpokenWord = "spokenWord";
inline constexpr std::string_view kElapsed = "elapsed";
inline constexpr std::string_view kDuration = "duration";
inline constexpr std::string_view kTimestampMs = "timestampMs";
inline constexpr std::string_view kOutputName = "outputName";
inline constexpr std::string_view kOutputBuiltIn = "outputBuiltIn";
inline constexpr std::string_view kArtwork = "artwork";
inline constexpr std::string_view kClearArtwork = "clearArtwork";

// Host to UI layer: a text for the transport buttons, or a map with "kind".
inline constexpr std::string_view kCommandMethod = "command";
inline constexpr std::string_view kCommandPrevious = "previous";
inline constexpr std::string_view kCommandToggle = "toggle";
inline constexpr std::string_view kCommandNext = "next";
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kKindSeek = "seek";
inline constexpr std::string_view kSeekSeconds = "seconds";
inline constexpr std::string_view kKindSpeed = "speed";
inline constexpr std::string_view kSpeedRate = "rate";

}  // namespace ui::lock_card
