/*
 * Streams which apps are producing sound: onListen stores the sink, sends a first list and starts
 * the poll, and sendApps probes anew at each tick until onCancel drops both.
 */
#include "macos/Runner/now_playing/AudioOutputChannel.h"

#include "macos/Runner/now_playing/AudioOutputProbe.h"

namespace runner {

std::optional<tk::Error> AudioOutputChannel::onListen(const tk::Value&, tk::EventSink events) {
  sink_ = std::move(events);
  sendApps();
  timer_ = tk::Timer::periodic(kPollInterval, life_.guard([this] { sendApps(); }));
  return std::nullopt;
}

std::optional<tk::Error> AudioOutputChannel::onCancel(const tk::Value&) {
  timer_.cancel();
  sink_.reset();
  return std::nullopt;
}

void AudioOutputChannel::sendApps() {
  if (!sink_) return;
  // A std::set is already sorted by byte order.
  const auto apps = AudioOutputProbe::outputtingApps(audio_, paths_, bundles_).value_or(std::set<std::string>{});
  // A system without process objects ends up here with an empty list, which is sent as a normal
  // event and not as an error.
  tk::ValueList list;
  list.reserve(apps.size());
  for (const auto& app : apps) list.emplace_back(app);
  sink_->success(tk::Value(std::move(list)));
}

}  // namespace runner
