/*
 * Compares successive layouts by task id and keeps what the deck needs between builds: ghosts of
 * departed tiles, each with its own timer, and a promotion number per tile that can be taken once.
 */
#include "ui/providers/dashboard/dashboard_deck_model.h"

#include <optional>
#include <set>

namespace ui {
namespace {

std::optional<std::size_t> positionOf(const std::vector<TilePlacement>& placements, const std::string& id) {
  for (std::size_t j = 0; j < placements.size(); ++j) {
    if (placements[j].task->id() == id) return j;
  }
  return std::nullopt;
}

}  // namespace

void TileDeckModel::update(const std::vector<TilePlacement>& previous, const std::vector<TilePlacement>& next) {
  // 1. Promotions: a tile now standing above its old place moved up.
  std::set<std::string> present;
  for (std::size_t i = 0; i < next.size(); ++i) {
    const std::string id = next[i].task->id();
    present.insert(id);
    const auto j = positionOf(previous, id);
    // Going from A, B, C to B, C promotes both: B moves from 1 to 0 and C from 2 to 1, each with a
    // new number. A tile absent before is not promoted.
    if (j && i < *j) generations_[id] = ++promotions_;
  }
  // 2. Ghosts of the tiles that left.
  for (const auto& old : previous) {
    const std::string id = old.task->id();
    if (present.count(id) != 0 || ghosts_.count(id) != 0) continue;
    auto drop = guard_.guard([this, id] {
      ghosts_.erase(id);
      if (onGhostDropped_) onGhostDropped_();
    });
    ghosts_.emplace(id, Ghost{old, tk::Timer::singleShot(kGhostLife, std::move(drop))});
  }
  // 3. A tile that is back loses its ghost, and the ghost's timer with it.
  for (const auto& id : present) ghosts_.erase(id);
}

int TileDeckModel::generationOf(const std::string& id) const {
  const auto found = generations_.find(id);
  return found == generations_.end() ? 0 : found->second;
}

// Returns a tile's promotion number on the first call after it moved up and 0 afterwards, so
// repeated rebuilds do not restart the pulse.
int TileDeckModel::takePulse(const std::string& id) {
  const int generation = generationOf(id);
  if (generation == 0) return 0;
  // A first lookup inserts 0, which cannot equal the nonzero generation.
  int& pulsed = pulsed_[id];
  if (pulsed == generation) return 0;
  pulsed = generation;
  return generation;
}

std::vector<TilePlacement> TileDeckModel::ghosts() const {
  std::vector<TilePlacement> result;
  result.reserve(ghosts_.size());
  for (const auto& [id, ghost] : ghosts_) result.push_back(ghost.placement);
  return result;
}

}  // namespace ui
