#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/engine/activity.h"
#include "ui/providers/files/shelf_provider.h"

namespace ui {

// The "shelf" activity for one snapshot: at `shelfActive` while the shelf is
// empty (its exit playing), copying, pending delete or dragging, else at
// `shelf`. `onExitDone` runs once when the exit has played, and also once
// for an empty snapshot with a reason reaching a view that never showed an
// item, so the activity never lingers showing nothing.
Activity buildShelfActivity(ShelfSnapshot snapshot, std::function<void()> onExitDone);

// "PDF document · 1.5 MB", "Folder", "Text Snippet · 1 word".
std::string shelfDetailLine(const ShelfSnapshot& snapshot);
// "Text", "Drag out", "3 items".
std::string shelfChipLabel(const ShelfSnapshot& snapshot);

// The shown item's identity: a new one plays the item's arrival anew.
struct ShelfItemIdentity {
  std::optional<ShelfItemKind> kind;
  std::optional<std::string> displayName;
  std::optional<std::int64_t> sizeBytes;

  static ShelfItemIdentity of(const ShelfSnapshot& snapshot);
  friend bool operator==(const ShelfItemIdentity&, const ShelfItemIdentity&) = default;
};

// What the shelf card remembers across snapshots.
struct ShelfContentMemory {
  std::optional<ShelfSnapshot> lastShown;  // the latest non-empty snapshot, shown by the exit
  std::optional<ShelfSnapshot> copyMorph;  // a finished copy fading out over the new item
  std::optional<ShelfSnapshot> replaced;   // the previous item leaving over a new one
  bool arrival{false};                     // whether the whole item slides in

  friend bool operator==(const ShelfContentMemory&, const ShelfContentMemory&) = default;
};

// The memory after `next` follows `old`.
ShelfContentMemory updatedShelfMemory(const ShelfSnapshot& old, const ShelfSnapshot& next, ShelfContentMemory memory);

// The red delete card at one instant: outline, content and warning
// opacities, content scale and how far the bin's lid stands open, each 0..1.
struct ShelfDeleteLook {
  double outline{0};
  double content{0};
  double scale{1};
  double lid{0};
  double warning{0};

  // `ms` into the card's 310 ms entrance (a leave runs it backwards).
  static ShelfDeleteLook entering(double ms);
  // `ms` into the 260 ms exit of an item deleted while the card showed: the
  // lid shuts within 90 ms, then the card shrinks and fades.
  static ShelfDeleteLook deleted(double ms);
};

// The replace overlay's glow, 0..1, `ms` into its 290 ms: 0 until 50 ms,
// highest at 170 ms, 0 again at 290 ms.
double shelfReplaceGlow(double ms);

// The outline left while the item is dragged out, filling what it is given:
// dashes 5 pt long every 9 pt, the first at minus `phase`, at `opacity`.
tk::ViewPtr shelfDashedOutline(double phase, double opacity);

}  // namespace ui
