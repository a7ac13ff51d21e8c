#include "ui/providers/now_playing/now_playing_snapshot.h"

#include <array>

#include "channels/now_playing_keys.h"
#include "ui/providers/common/checked_number.h"

namespace ui {
namespace {

namespace keys = now_playing;

// The widest span of dates the UI layer represents: a hundred million days on
// either side of the epoch, far from overflowing a count of microseconds.
constexpr std::int64_t kMaxEpochMicroseconds = 8'640'000'000'000'000'000;

// now - then for now >= then, saturating at the largest duration.
tk::Duration saturatingSince(tk::WallTime now, tk::WallTime then) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(now.time_since_epoch().count(), then.time_since_epoch().count(), &difference))
    return tk::Duration::max();
  return tk::Duration(difference);
}

// Outcome of reading one optional field: absent (or null, the codec's none),
// a value of the kind asked for, or a value of another kind.
template <typename T>
struct Field {
  bool wrongType{false};
  std::optional<T> value;
};

Field<std::string> textField(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  if (!v || v->isNull()) return {};
  if (const std::string* s = v->toString()) return {false, *s};
  return {true, std::nullopt};
}

Field<bool> boolField(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  if (!v || v->isNull()) return {};
  if (auto b = v->toBool()) return {false, *b};
  return {true, std::nullopt};
}

Field<double> numberField(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  if (!v || v->isNull()) return {};
  if (auto d = v->toDouble()) return {false, *d};
  return {true, std::nullopt};
}

// Seconds that later become a duration: unusable ones count as absent.
std::optional<double> usableSeconds(std::optional<double> seconds) {
  if (!seconds || !wholeMilliseconds(*seconds)) return std::nullopt;
  return seconds;
}

bool hasOnlyTextKeys(const tk::ValueMap& map) {
  for (const auto& [key, value] : map)
    if (!key.isString()) return false;
  return true;
}

tk::Error malformed(std::string_view key) {
  return tk::Error::codecError("now playing: wrong type under \"" + std::string(key) + "\"");
}

// --- ISO 8601 -----------------------------------------------------------

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ == text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `count` digits.
  std::optional<std::int64_t> digits(std::size_t count) {
    if (text_.size() - pos_ < count) return std::nullopt;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    pos_ += count;
    return n;
  }
  // One or more digits; the first six as microseconds, the rest ignored.
  std::optional<std::int64_t> fraction() {
    std::int64_t micros = 0;
    std::size_t n = 0;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
      if (n < 6) micros = micros * 10 + (peek() - '0');
      ++n;
      ++pos_;
    }
    if (n == 0) return std::nullopt;
    for (std::size_t i = n; i < 6; ++i) micros *= 10;
    return micros;
  }

 private:
  std::string_view text_;
  std::size_t pos_{0};
};

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days
// inverse), in 64 bits so six-digit years stay exact.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool isLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::int64_t daysInMonth(std::int64_t y, std::int64_t m) {
  static constexpr std::array<std::int64_t, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// --- base64 -------------------------------------------------------------

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<tk::Duration> wholeMilliseconds(double seconds) { return wholeMillisecondsFromSeconds(seconds); }

tk::Duration NowPlayingSnapshot::currentElapsed(tk::WallTime now) const {
  tk::Duration position = elapsedSeconds ? wholeMilliseconds(*elapsedSeconds).value_or(tk::Duration::zero())
                                         : tk::Duration::zero();
  if (playing && timestamp && now >= *timestamp) position = saturatingAdd(position, saturatingSince(now, *timestamp));
  return position;
}

std::optional<tk::Duration> NowPlayingSnapshot::duration() const {
  if (!durationSeconds) return std::nullopt;
  return wholeMilliseconds(*durationSeconds);
}

std::string NowPlayingSnapshot::trackKey() const {
  return bundleIdentifier + "|" + title + "|" + (artist ? *artist : std::string("null"));
}

tk::Result<std::optional<NowPlayingSnapshot>> NowPlayingSnapshot::parse(const tk::Value& event) {
  // 1. A map with text keys.
  const tk::ValueMap* map = event.toMap();
  if (!map || !hasOnlyTextKeys(*map)) return tk::Error::codecError("now playing: not a map with text keys");

  // 2. to 4. Every key is read before anything is decided: a wrong type
  // under any of them drops the event, even one that would mean no player.
  const Field<std::string> parentBundle = textField(event, keys::kParentBundleIdentifier);
  const Field<std::string> ownBundle = textField(event, keys::kBundleIdentifier);
  Field<std::string> title = textField(event, keys::kTitle);
  const Field<std::string> artist = textField(event, keys::kArtist);
  const Field<std::string> album = textField(event, keys::kAlbum);
  const Field<bool> playing = boolField(event, keys::kPlaying);
  const Field<double> elapsed = numberField(event, keys::kElapsedTime);
  const Field<double> duration = numberField(event, keys::kDuration);
  if (parentBundle.wrongType) return malformed(keys::kParentBundleIdentifier);
  if (ownBundle.wrongType) return malformed(keys::kBundleIdentifier);
  if (title.wrongType) return malformed(keys::kTitle);
  if (artist.wrongType) return malformed(keys::kArtist);
  if (album.wrongType) return malformed(keys::kAlbum);
  if (playing.wrongType) return malformed(keys::kPlaying);
  if (elapsed.wrongType) return malformed(keys::kElapsedTime);
  if (duration.wrongType) return malformed(keys::kDuration);

  // The parent app's bundle wins over the player's own; without a bundle or
  // a title there is no system player.
  std::optional<std::string> bundle = parentBundle.value ? parentBundle.value : ownBundle.value;
  if (!bundle || !title.value) return std::optional<NowPlayingSnapshot>();

  NowPlayingSnapshot snapshot;
  snapshot.bundleIdentifier = std::move(*bundle);
  snapshot.title = std::move(*title.value);
  snapshot.artist = artist.value;
  snapshot.album = album.value;
  snapshot.playing = playing.value.value_or(false);
  snapshot.elapsedSeconds = usableSeconds(elapsed.value);
  snapshot.durationSeconds = usableSeconds(duration.value);

  // 5.
  if (const tk::Value* v = event.find(keys::kTimestamp); v && v->isString())
    snapshot.timestamp = parseTimestamp(*v->toString());

  // 6.
  if (const tk::Value* v = event.find(keys::kArtworkData); v && v->isString() && !v->toString()->empty()) {
    if (auto bytes = decodeBase64(*v->toString())) snapshot.artwork = std::make_shared<const tk::Bytes>(std::move(*bytes));
  }
  return std::optional<NowPlayingSnapshot>(std::move(snapshot));
}

std::optional<tk::WallTime> parseTimestamp(std::string_view text) {
  Cursor in(text);
  // Date: an optional sign with six digits, or four digits.
  std::optional<std::int64_t> year;
  if (in.peek() == '+' || in.peek() == '-') {
    const bool negative = in.peek() == '-';
    in.take(in.peek());
    year = in.digits(6);
    if (year && negative) year = -*year;
  } else {
    year = in.digits(4);
  }
  if (!year || !in.take('-')) return std::nullopt;
  const auto month = in.digits(2);
  if (!month || !in.take('-')) return std::nullopt;
  const auto day = in.digits(2);
  if (!day || !in.take('T')) return std::nullopt;
  const auto hour = in.digits(2);
  if (!hour || !in.take(':')) return std::nullopt;
  const auto minute = in.digits(2);
  if (!minute || !in.take(':')) return std::nullopt;
  const auto second = in.digits(2);
  if (!second) return std::nullopt;
  std::int64_t micros = 0;
  if (in.take('.')) {
    const auto fraction = in.fraction();
    if (!fraction) return std::nullopt;
    micros = *fraction;
  }
  // Zone: "Z" or an offset of hours and minutes, with or without a colon.
  std::int64_t offsetMinutes = 0;
  if (!in.take('Z')) {
    const char sign = in.peek();
    if (!in.take('+') && !in.take('-')) return std::nullopt;
    const auto offsetHours = in.digits(2);
    if (!offsetHours) return std::nullopt;
    in.take(':');
    const auto offsetMins = in.digits(2);
    if (!offsetMins || *offsetHours > 23 || *offsetMins > 59) return std::nullopt;
    offsetMinutes = (*offsetHours * 60 + *offsetMins) * (sign == '-' ? -1 : 1);
  }
  if (!in.atEnd()) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
      *second > 59)
    return std::nullopt;

  // Six-digit years keep the count far below 64 bits; the range is checked
  // before the instant becomes a time.
  const std::int64_t seconds =
      daysFromCivil(*year, *month, *day) * 86'400 + *hour * 3600 + *minute * 60 + *second - offsetMinutes * 60;
  if (seconds > kMaxEpochMicroseconds / 1'000'000 || seconds < -kMaxEpochMicroseconds / 1'000'000) return std::nullopt;
  const std::int64_t total = seconds * 1'000'000 + micros;
  if (total > kMaxEpochMicroseconds || total < -kMaxEpochMicroseconds) return std::nullopt;
  return tk::WallTime(tk::Duration(total));
}

std::optional<tk::Bytes> decodeBase64(std::string_view text) {
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  const std::string_view body = text.substr(0, text.size() - padding);
  // Padding makes the whole a multiple of four; without it the last group
  // has two or three digits.
  if (padding > 0 && text.size() % 4 != 0) return std::nullopt;
  if (body.size() % 4 == 1) return std::nullopt;
  tk::Bytes out;
  out.reserve(body.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : body) {
    const int digit = base64Digit(c);
    if (digit < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  // The leftover bits of a short last group must be zero.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace ui
