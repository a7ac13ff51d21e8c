/*
 * Checks how NowPlayingSnapshot::parse sorts a channel value into an error, no player or a
 * snapshot, then how it reads single fields, timestamps and artwork. The last test builds a
 * snapshot by hand to check the position worked out from it. Events are made by editing one
 * minimal valid map, so a case differs from it only in what it names.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ui/providers/now_playing/now_playing_snapshot.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// 2026-05-01T12:00:00Z in microseconds since the epoch.
const tk::WallTime kNoon = tk::WallTime(std::chrono::seconds(1777636800));

// The least that parses to a snapshot: take away the title or the bundle and the event means no
// player.
tk::ValueMap base() { return tk::mapOf({{"bundleIdentifier", "com.example.Tunes"}, {"title", "Northbound"}}); }

tk::Value with(std::initializer_list<std::pair<std::string, tk::Value>> entries) {
  tk::ValueMap map = base();
  // Assigns over existing keys, so a case can replace the base title or bundle; a plain insert
  // would keep the old value and test nothing.
  for (const auto& [k, v] : entries) map.insert_or_assign(tk::Value(k), v);
  return tk::Value(std::move(map));
}

// Adds the entries first and erases afterwards, so the key is gone even if an entry names it.
tk::Value without(const char* key, std::initializer_list<std::pair<std::string, tk::Value>> entries = {}) {
  tk::Value v = with(entries);
  v.toMap()->erase(tk::Value(key));
  return v;
}

// A dropped event is a failed parse; none is a successful parse that says nothing is playing. A
// listener must be able to tell them apart, as only the second should clear what is shown.
enum class Outcome { dropped, none, snapshot };

Outcome outcomeOf(const tk::Result<std::optional<NowPlayingSnapshot>>& parsed) {
  // The error comes first, because value() may be read only from a successful result.
  if (!parsed.ok()) return Outcome::dropped;
  return parsed.value() ? Outcome::snapshot : Outcome::none;
}

TEST(NowPlayingSnapshotTest, WhichEventsAreDroppedWhichMeanNoPlayerAndWhichAreKept) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    tk::Value event;
    Outcome expected;
  };
  tk::ValueMap numericKey = base();
  // Title and bundle stay valid, so the numeric key alone is what gets this event dropped.
  numericKey.emplace(tk::Value(7), tk::Value("x"));
  // A wrong type in a text, number or flag field drops the whole event, and that check comes
  // before the question whether there is a player: no title with a numeric artist is dropped, not
  // none. A bad timestamp, bad artwork or an infinite number costs only its own field.
  const std::vector<Case> cases = {
      {"minimal", with({}), Outcome::snapshot},
      {"not a map", tk::Value(tk::ValueList{}), Outcome::dropped},
      {"a key that is not a text", tk::Value(numericKey), Outcome::dropped},
      {"no title", without("title"), Outcome::none},
      {"null title", with({{"title", tk::Value()}}), Outcome::none},
      {"numeric title", with({{"title", 3}}), Outcome::dropped},
      {"no bundle at all", without("bundleIdentifier"), Outcome::none},
      {"only the parent bundle", without("bundleIdentifier", {{"parentApplicationBundleIdentifier", "a.b"}}),
       Outcome::snapshot},
      {"numeric parent bundle", with({{"parentApplicationBundleIdentifier", 1}}), Outcome::dropped},
      {"numeric bundle", with({{"bundleIdentifier", 1}}), Outcome::dropped},
      {"numeric artist", with({{"artist", 1}}), Outcome::dropped},
      {"numeric album", with({{"album", 1}}), Outcome::dropped},
      {"text playing", with({{"playing", "yes"}}), Outcome::dropped},
      {"text elapsed", with({{"elapsedTime", "3"}}), Outcome::dropped},
      {"list duration", with({{"duration", tk::ValueList{}}}), Outcome::dropped},
      // A malformed event never stands for "no player": it is dropped whole.
      {"no title but a bad artist", without("title", {{"artist", 1}}), Outcome::dropped},
      {"no bundle but a bad playing flag", without("bundleIdentifier", {{"playing", "yes"}}), Outcome::dropped},
      {"a parent bundle and a numeric own bundle",
       with({{"parentApplicationBundleIdentifier", "a.b"}, {"bundleIdentifier", 1}}), Outcome::dropped},
      {"numeric timestamp", with({{"timestamp", 5}}), Outcome::snapshot},
      {"numeric artwork", with({{"artworkData", 5}}), Outcome::snapshot},
      {"infinite elapsed", with({{"elapsedTime", inf}}), Outcome::snapshot},
  };
  for (const Case& c : cases) EXPECT_EQ(outcomeOf(NowPlayingSnapshot::parse(c.event)), c.expected) << c.name;
}

TEST(NowPlayingSnapshotTest, FieldsAsReadFromTheEvent) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    tk::Value event;
    std::optional<double> elapsed;
    std::optional<double> duration;
  };
  // The limit is what 64-bit microseconds can hold, about 9223372036854775.8 ms. In double
  // arithmetic 9223372036854.774 s becomes 9223372036854774 ms and fits, while 9223372036854.776 s
  // becomes 9223372036854776 ms and does not. A value outside is read as absent, not clamped.
  const std::vector<Case> cases = {
      {"absent", with({}), std::nullopt, std::nullopt},
      {"integer elapsed", with({{"elapsedTime", 42}, {"duration", 200.5}}), 42.0, 200.5},
      {"64-bit integer", with({{"elapsedTime", std::int64_t{1} << 40}}), double(std::int64_t{1} << 40), std::nullopt},
      {"not finite", with({{"elapsedTime", inf}, {"duration", std::nan("")}}), std::nullopt, std::nullopt},
      // Milliseconds whose microseconds overflow 64 bits.
      {"overflowing", with({{"elapsedTime", 1e16}, {"duration", -1e16}}), std::nullopt, std::nullopt},
      {"just inside", with({{"elapsedTime", 9.2e12}}), 9.2e12, std::nullopt},
      // The nearest doubles around 2^63 microseconds, in milliseconds.
      {"the last that fits", with({{"elapsedTime", 9223372036854.774}, {"duration", -9223372036854.774}}),
       9223372036854.774, -9223372036854.774},
      {"the first that does not", with({{"elapsedTime", 9223372036854.776}, {"duration", -9223372036854.776}}),
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = NowPlayingSnapshot::parse(c.event);
    // Stops at the first failing case, because the lines below read through the optional.
    ASSERT_TRUE(parsed.ok() && parsed.value()) << c.name;
    // Compared exactly: an accepted value is kept as it came, without rounding to milliseconds.
    EXPECT_EQ(parsed.value()->elapsedSeconds, c.elapsed) << c.name;
    EXPECT_EQ(parsed.value()->durationSeconds, c.duration) << c.name;
  }

  const auto full = NowPlayingSnapshot::parse(with({{"parentApplicationBundleIdentifier", "com.example.Parent"},
                                                    {"artist", "Mira Okafor"},
                                                    {"album", tk::Value()},
                                                    {"playing", true}}));
  ASSERT_TRUE(full.ok() && full.value());
  const NowPlayingSnapshot& s = *full.value();
  // The base map still carries its own bundle, so this shows that the parent bundle wins when both
  // are there.
  EXPECT_EQ(s.bundleIdentifier, "com.example.Parent");
  EXPECT_EQ(s.artist, "Mira Okafor");
  // A null counts as absent, unlike a number, which would have dropped the event.
  EXPECT_EQ(s.album, std::nullopt);
  EXPECT_TRUE(s.playing);
  // The key joins bundle, title and artist; a missing artist is written as the word null, as the
  // last line of this test shows.
  EXPECT_EQ(s.trackKey(), "com.example.Parent|Northbound|Mira Okafor");
  EXPECT_FALSE(NowPlayingSnapshot::parse(with({})).value()->playing);
  EXPECT_EQ(NowPlayingSnapshot::parse(with({})).value()->trackKey(), "com.example.Tunes|Northbound|null");
}

TEST(NowPlayingSnapshotTest, Timestamps) {
  struct Case {
    tk::Value text;
    std::optional<tk::WallTime> expected;
  };
  // Offsets are subtracted, with or without a colon: 14:00 at +02:00 and 09:30 at -0230 are both
  // noon. Digits after the sixth are cut, so .1234567 gives 123456 microseconds. A zone is
  // required, and a day or hour that does not exist is refused rather than carried over, as are a
  // dot without digits and trailing text.
  const std::vector<Case> cases = {
      {"2026-05-01T12:00:00Z", kNoon},
      {"2026-05-01T14:00:00+02:00", kNoon},
      {"2026-05-01T09:30:00-0230", kNoon},
      {"2026-05-01T12:00:00.25Z", kNoon + 250ms},
      {"2026-05-01T12:00:00.1234567Z", kNoon + 123456us},
      {"1969-12-31T23:59:59.9985Z", tk::WallTime(-1500us)},
      {"+002026-05-01T12:00:00Z", kNoon},
      {"garbage", std::nullopt},
      {"2026-05-01", std::nullopt},
      {"2026-05-01T12:00:00", std::nullopt},
      {"2026-02-30T12:00:00Z", std::nullopt},
      {"2026-05-01T24:00:00Z", std::nullopt},
      {"2026-05-01T12:00:00.Z", std::nullopt},
      {"2026-05-01T12:00:00Zjunk", std::nullopt},
      // Beyond the dates a time holds in microseconds.
      {"+999999-01-01T00:00:00Z", std::nullopt},
      {"-999999-01-01T00:00:00Z", std::nullopt},
      {5, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = NowPlayingSnapshot::parse(with({{"timestamp", c.text}}));
    // An unreadable timestamp must still leave a snapshot, only without its time.
    ASSERT_TRUE(parsed.ok() && parsed.value()) << c.text.debugString();
    EXPECT_EQ(parsed.value()->timestamp, c.expected) << c.text.debugString();
  }
}

TEST(NowPlayingSnapshotTest, ArtworkIsAFreshSharedBufferOrNone) {
  // Each call parses anew and returns its own share of the buffer, so the result outlives the
  // parsed snapshot.
  const auto artworkOf = [](const tk::Value& data) { return NowPlayingSnapshot::parse(with({{"artworkData", data}})).value()->artwork; };
  EXPECT_EQ(artworkOf(""), nullptr);
  EXPECT_EQ(artworkOf("%%%"), nullptr);
  EXPECT_EQ(artworkOf("QUJD="), nullptr);  // padding in the wrong place
  ASSERT_NE(artworkOf("QUJD"), nullptr);
  EXPECT_EQ(*artworkOf("QUJD"), (tk::Bytes{'A', 'B', 'C'}));
  // Padding may be present or left out, and both forms give the same two bytes.
  EXPECT_EQ(*artworkOf("QUI="), (tk::Bytes{'A', 'B'}));
  EXPECT_EQ(*artworkOf("QUI"), (tk::Bytes{'A', 'B'}));
  EXPECT_EQ(*artworkOf("/+8="), (tk::Bytes{0xFF, 0xEF}));
  // Every parse makes its own buffer, so a view can tell a new one by identity.
  EXPECT_NE(artworkOf("QUJD"), artworkOf("QUJD"));
}

TEST(NowPlayingSnapshotTest, CurrentElapsedAndDuration) {
  NowPlayingSnapshot s;
  s.elapsedSeconds = 10.0004;
  s.durationSeconds = 200.0006;
  s.timestamp = kNoon;
  // Rounded to the nearest millisecond: 200000.6 ms becomes 200001, and the position of 10000.4 ms
  // below becomes 10000.
  EXPECT_EQ(s.duration(), tk::Duration(200'001ms));
  // Paused: the stored position alone, in whole milliseconds.
  EXPECT_EQ(s.currentElapsed(kNoon + 3500ms), tk::Duration(10'000ms));
  s.playing = true;
  // The stored 10000 ms plus the 3500 ms since the timestamp.
  EXPECT_EQ(s.currentElapsed(kNoon + 3500ms), tk::Duration(13'500ms));
  // A timestamp in the future adds nothing; no clamp to the duration.
  EXPECT_EQ(s.currentElapsed(kNoon - 1s), tk::Duration(10'000ms));
  // 10000 ms plus 1000 s is far beyond the duration of 200001 ms and is returned as it is, so a
  // caller that draws progress has to limit it.
  EXPECT_EQ(s.currentElapsed(kNoon + 1000s), tk::Duration(1'010'000ms));
  s.timestamp.reset();
  // Still playing, but without a timestamp there is nothing to count from, so the stored position
  // stands.
  EXPECT_EQ(s.currentElapsed(kNoon + 3500ms), tk::Duration(10'000ms));
  s.elapsedSeconds.reset();
  s.durationSeconds.reset();
  // A missing position reads as zero, while a missing duration stays empty, so an unknown length
  // can be told from a length of zero.
  EXPECT_EQ(s.currentElapsed(kNoon), tk::Duration::zero());
  EXPECT_EQ(s.duration(), std::nullopt);
}

}  // namespace
}  // namespace ui
