#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/scheduling/scheduler.h"
#include "ui/providers/dashboard/dashboard_layout.h"

namespace ui {

// What the tile deck remembers between layouts: which tiles moved up (each
// with the generation of its last promotion, which restarts its rim pulse)
// and which tiles left (ghosts, kept for a short fade). Free of views, so its
// bookkeeping can be followed placement by placement.
class TileDeckModel final {
 public:
  // `onGhostDropped` runs when a ghost's time is up and it has been dropped;
  // the deck rebuilds then. Never called after the model is destroyed.
  explicit TileDeckModel(std::function<void()> onGhostDropped) : onGhostDropped_(std::move(onGhostDropped)) {}
  TileDeckModel(const TileDeckModel&) = delete;
  TileDeckModel& operator=(const TileDeckModel&) = delete;

  // Takes the placements of a new layout after `previous`: counts promotions,
  // turns the tiles that left into ghosts and drops the ghost of every tile
  // that is back.
  void update(const std::vector<TilePlacement>& previous, const std::vector<TilePlacement>& next);

  // The generation of the last promotion of `id`; 0 when it never moved up.
  int generationOf(const std::string& id) const;
  // The generation whose rim pulse `id` is still to show, once: from then
  // on 0 until its next promotion. A tile that leaves and comes back keeps
  // its generation, so it does not pulse again.
  int takePulse(const std::string& id);
  // The departing tiles, each at its old placement, ordered by id.
  std::vector<TilePlacement> ghosts() const;

  // How long a ghost stays before it is dropped.
  static constexpr tk::Duration kGhostLife = tk::milliseconds(180);

 private:
  struct Ghost {
    TilePlacement placement;
    tk::Timer timer;
  };

  std::function<void()> onGhostDropped_;
  int promotions_{0};
  std::map<std::string, int> generations_;
  std::map<std::string, int> pulsed_;  // the generation each id last pulsed for
  std::map<std::string, Ghost> ghosts_;
  tk::LifeGuard guard_;
};

}  // namespace ui
