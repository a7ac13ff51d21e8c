#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/foundation/stream.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"

namespace ui {

// Decides what now playing shows: the system source whenever it reports
// playing; otherwise the app that most recently reported playing through it
// and is still producing sound, shown as playing from where it was last seen.
// An app drops out after two silent audio reports, the one being shown after
// one. It listens to the audio reports only while an app other than the
// system source's own is remembered. Events reach listeners on a later loop
// turn. Loop-thread only; not copyable.
class NowPlayingArbiter final {
 public:
  using Snapshot = std::optional<NowPlayingSnapshot>;
  using AudioApps = std::set<std::string>;

  // `source` is the parsed system stream, listened to from the first
  // stream() on and never cancelled; `audioFactory` opens the audio reports
  // anew each time they are needed.
  NowPlayingArbiter(tk::Stream<Snapshot> source, std::function<tk::Stream<AudioApps>()> audioFactory,
                    tk::Scheduler& scheduler = tk::Scheduler::instance());
  NowPlayingArbiter(const NowPlayingArbiter&) = delete;
  NowPlayingArbiter& operator=(const NowPlayingArbiter&) = delete;

  // Starts the arbiter once, then a new broadcast view: a late listener gets
  // no earlier event.
  tk::Stream<Snapshot> stream();
  // The remembered app shown instead of the system source, while one is.
  const std::optional<std::string>& heldBundle() const { return held_; }
  // Forgets both listenings without cancelling them, for when the messenger
  // they were made on is gone.
  void abandon();

 private:
  void start();
  void onSource(const Snapshot& snapshot);
  void decide();
  void release(const Snapshot& snapshot);
  NowPlayingSnapshot rebased(const NowPlayingSnapshot& snapshot) const;
  void onAudio(const AudioApps& apps);
  bool remembersOtherThan(const Snapshot& snapshot) const;
  void forget(const std::string& bundle);

  tk::Stream<Snapshot> source_;
  std::function<tk::Stream<AudioApps>()> audioFactory_;
  tk::Scheduler& scheduler_;
  tk::DeferredStreamController<Snapshot> controller_;
  tk::Subscription sourceSubscription_;
  tk::Subscription audioSubscription_;
  bool started_{false};
  Snapshot latest_;
  // In the order of the apps' last "playing" reports.
  std::vector<std::pair<std::string, NowPlayingSnapshot>> remembered_;
  std::optional<AudioApps> audioApps_;
  std::map<std::string, int> misses_;
  std::optional<std::string> held_;
  std::optional<std::string> lastKey_;
};

}  // namespace ui
