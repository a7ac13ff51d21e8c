/*
 * Merges the system's snapshots with reports of which apps produce sound into one output stream.
 * onSource() and onAudio() update the shared memory of playing apps, and both end in decide().
 * That either calls release(), which passes the system's snapshot through and ends any hold, or
 * emits a remembered app as playing. Nothing is listened to until the first stream() call.
 */
#include "ui/providers/now_playing/now_playing_arbiter.h"

#include <algorithm>

namespace ui {

NowPlayingArbiter::NowPlayingArbiter(tk::Stream<Snapshot> source, std::function<tk::Stream<AudioApps>()> audioFactory,
                                     tk::Scheduler& scheduler)
    : source_(std::move(source)), audioFactory_(std::move(audioFactory)), scheduler_(scheduler), controller_(scheduler) {}

tk::Stream<NowPlayingArbiter::Snapshot> NowPlayingArbiter::stream() {
  start();
  return controller_.stream();
}

void NowPlayingArbiter::abandon() {
  sourceSubscription_.release();
  audioSubscription_.release();
}

void NowPlayingArbiter::start() {
  if (started_) return;
  started_ = true;
  sourceSubscription_ = source_.listen(tk::Observer<Snapshot>{[this](const Snapshot& s) { onSource(s); },
                                                              [](const tk::Error&) {}, nullptr});
}

void NowPlayingArbiter::onSource(const Snapshot& snapshot) {
  latest_ = snapshot;
  if (snapshot) {
    // Removing the old entry first keeps one entry per app and moves a playing one to the back: A,
    // B becomes B, A when A plays again. An app that reports a pause is dropped and cannot be
    // held.
    forget(snapshot->bundleIdentifier);
    if (snapshot->playing) remembered_.emplace_back(snapshot->bundleIdentifier, *snapshot);
  }
  decide();
}

void NowPlayingArbiter::decide() {
  const Snapshot& s = latest_;
  // 1.
  if (s && s->playing) return release(s);
  // 2.
  std::vector<const std::pair<std::string, NowPlayingSnapshot>*> candidates;
  for (const auto& entry : remembered_)
    if (!s || entry.first != s->bundleIdentifier) candidates.push_back(&entry);
  if (candidates.empty()) return release(s);
  // 3.
  if (!audioSubscription_.isActive()) {
    audioSubscription_ = audioFactory_().listen(
        tk::Observer<AudioApps>{[this](const AudioApps& apps) { onAudio(apps); }, [](const tk::Error&) {}, nullptr});
  }
  // 4.
  if (!audioApps_) return release(s);
  // 5.
  std::erase_if(candidates, [this](const auto* entry) { return !audioApps_->contains(entry->first); });
  if (candidates.empty()) return release(s);
  // 6. The most recently remembered one.
  const auto& [bundle, snapshot] = *candidates.back();
  held_ = bundle;
  const std::string key = snapshot.trackKey();
  // Each audio report leads here, so an unchanged held track is not emitted again. release()
  // clears the key, so the same track is emitted anew when it is next held.
  if (lastKey_ == key) return;
  lastKey_ = key;
  controller_.add(rebased(snapshot));
}

void NowPlayingArbiter::release(const Snapshot& snapshot) {
  held_.reset();
  lastKey_.reset();
  // With no other app remembered, the old report and miss counts go too, so a later hold waits for
  // a fresh report.
  if (!remembersOtherThan(snapshot)) {
    audioSubscription_.cancel();
    audioApps_.reset();
    misses_.clear();
  }
  controller_.add(snapshot);
}

NowPlayingSnapshot NowPlayingArbiter::rebased(const NowPlayingSnapshot& snapshot) const {
  const tk::WallTime now = scheduler_.now();
  NowPlayingSnapshot copy = snapshot;
  copy.playing = true;
  // Moves the position up to now: 10 s stored at 12:00:00 becomes 15 s stamped 12:00:05 when shown
  // five seconds later.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(snapshot.currentElapsed(now));
  copy.elapsedSeconds = static_cast<double>(ms.count()) / 1000.0;
  copy.timestamp = now;
  return copy;
}

void NowPlayingArbiter::onAudio(const AudioApps& apps) {
  audioApps_ = apps;
  std::vector<std::string> gone;
  for (const auto& [bundle, snapshot] : remembered_) {
    // 1. The system's own playing app needs no audio report.
    if (latest_ && latest_->playing && latest_->bundleIdentifier == bundle) continue;
    // 2.
    if (apps.contains(bundle)) {
      misses_.erase(bundle);
      continue;
    }
    // 3.
    const int count = ++misses_[bundle];
    if (count >= 2 || (count == 1 && held_ == bundle)) gone.push_back(bundle);
  }
  // Forgetting waits until the loop is over, because forget() erases from the vector being
  // iterated.
  for (const std::string& bundle : gone) forget(bundle);
  decide();
}

bool NowPlayingArbiter::remembersOtherThan(const Snapshot& snapshot) const {
  return std::any_of(remembered_.begin(), remembered_.end(), [&snapshot](const auto& entry) {
    return !snapshot || entry.first != snapshot->bundleIdentifier;
  });
}

void NowPlayingArbiter::forget(const std::string& bundle) {
  std::erase_if(remembered_, [&bundle](const auto& entry) { return entry.first == bundle; });
  misses_.erase(bundle);
}

}  // namespace ui
