#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/foundation/result.h"
#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace ui {

// One now-playing state as the host reported it (or as the arbiter re-based
// it). An immutable value; this file reads no clock and needs no loop, so the
// fuzz targets build it alone.
struct NowPlayingSnapshot {
  std::string bundleIdentifier;
  std::string title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  bool playing{false};
  // Position in seconds at `timestamp`; finite, and in milliseconds within a duration.
  std::optional<double> elapsedSeconds;
  std::optional<double> durationSeconds;
  std::optional<tk::WallTime> timestamp;
  // The encoded artwork, shared and never changed: a new buffer per parsed
  // event, the same one in a re-based copy, so a view can tell a newly
  // received picture from one it has seen by comparing the pointers.
  std::shared_ptr<const tk::Bytes> artwork;

  // The stored position in whole milliseconds, plus the time passed since
  // `timestamp` while playing and `now` is not before it. Never clamped to the
  // duration; saturates rather than overflow.
  tk::Duration currentElapsed(tk::WallTime now) const;
  // The length in whole milliseconds, or nullopt.
  std::optional<tk::Duration> duration() const;
  // Bundle, "|", title, "|", artist (the word null without one): two
  // snapshots are the same track exactly when their keys are equal.
  std::string trackKey() const;

  // Reads one event of the now-playing stream. An error for an event to drop
  // (not a map, a key that is not a text, a value of the wrong type under a
  // bundle, title, artist, album, playing, elapsed or duration key); nullopt
  // for a map without a title or without a bundle (no system player); else the
  // snapshot. A bad timestamp or artwork leaves just that field empty, and an
  // elapsed time or duration that is not finite or too large for a duration
  // counts as absent.
  static tk::Result<std::optional<NowPlayingSnapshot>> parse(const tk::Value& event);
};

// An ISO 8601 date-time as the adapter prints it ("2026-05-01T12:00:00Z",
// with an optional fraction, "Z" or an offset such as "+02:00"). nullopt for
// anything else and for instants beyond the representable dates.
std::optional<tk::WallTime> parseTimestamp(std::string_view text);

// Standard base64 (padding optional at the end); nullopt for anything else.
std::optional<tk::Bytes> decodeBase64(std::string_view text);

// Seconds as a duration in whole milliseconds (rounded half away from zero);
// nullopt when not finite or too large for a duration.
std::optional<tk::Duration> wholeMilliseconds(double seconds);

}  // namespace ui
