// Feeds every decodable value to the readers of the now-playing, audio route
// and lock-card messages. None may crash or hand on a value outside its
// contract: a volume outside 0..1, a device list that is partly read, a seek
// that is not a whole count of milliseconds. The raw bytes also go to the
// timestamp and base64 readers as text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "toolkit/foundation/standard_codec.h"
#include "ui/providers/now_playing/audio_route_values.h"
#include "ui/providers/now_playing/lock_card_command.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"

namespace {

[[noreturn]] void failCheck(const char* what) {
  std::fprintf(stderr, "media_readers_fuzz: %s\n", what);
  std::abort();
}

void checkSnapshot(const tk::Value& value) {
  const auto parsed = ui::NowPlayingSnapshot::parse(value);
  if (!parsed.ok() || !parsed.value()) return;
  const ui::NowPlayingSnapshot& s = *parsed.value();
  for (const auto& seconds : {s.elapsedSeconds, s.durationSeconds})
    if (seconds && !std::isfinite(*seconds)) failCheck("seconds not finite");
  // Far from the timestamp on either side, the position must saturate, never wrap.
  (void)s.currentElapsed(tk::WallTime(tk::Duration::max() / 2));
  (void)s.currentElapsed(tk::WallTime(tk::Duration::min() / 2));
  (void)s.duration();
  (void)s.trackKey();
}

void checkAudio(const tk::Value& value) {
  (void)ui::AudioRouteSnapshot::fromEvent(value);
  const auto devices = ui::AudioOutputDevice::listFromReply(value);
  if (!devices.empty() && (!value.toList() || value.toList()->size() != devices.size())) failCheck("partial list");
  for (const auto& device : devices) (void)device.kind();
  const ui::AudioVolume volume = ui::AudioVolume::fromReply(value);
  if (!(volume.volume >= 0.0 && volume.volume <= 1.0)) failCheck("volume outside 0..1");
  (void)ui::selectedFromReply(value);
}

void checkLockCard(const tk::Value& value) {
  const auto command = ui::LockCardCommand::fromArgument(value);
  if (!command) return;
  if (const auto* seek = std::get_if<ui::LockCardCommand::Seek>(&command->action)) {
    if (seek->position.count() % 1000 != 0) failCheck("seek not in whole milliseconds");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ui::parseTimestamp(text);
  (void)ui::decodeBase64(text);
  auto decoded = tk::StandardCodec::decode(bytes);
  if (!decoded.ok()) return 0;
  checkSnapshot(decoded.value());
  checkAudio(decoded.value());
  checkLockCard(decoded.value());
  return 0;
}
