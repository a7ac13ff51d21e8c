#pragma once

#include <memory>

#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

// Transport commands of the now-playing control.
inline constexpr int kNowPlayingToggle = 2;
inline constexpr int kNowPlayingNext = 4;
inline constexpr int kNowPlayingPrevious = 5;

// The now-playing tile of the deck: artwork, title and artist, the three
// transport buttons and a thin progress line, lit by the artwork's accent.
// Any other kind of task gives an empty box of the slot.
tk::ViewPtr nowPlayingTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions,
                           double width);
// The now-playing chip of the collapsed row: the artwork, and in its wide
// form bouncing bars while playing or a pause glyph.
tk::ViewPtr nowPlayingChip(const DashboardTaskPtr& task, bool wideNowPlaying);

// Three bars bouncing on a 960 ms loop; standing still at 0.3, 1.0 and 0.6
// under reduced motion.
class BarsGlyph final : public tk::StatefulView {
 public:
  std::unique_ptr<tk::StateBase> createState() const override;
  // The height share of bar `index` at loop position `loop` (0 to 1).
  static double barLevel(int index, double loop, bool reduceMotion);
};

}  // namespace ui
