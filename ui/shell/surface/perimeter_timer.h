#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"

namespace ui {

// A white stroke around the inside of the pill's outline, centred on its
// bottom, that shortens as the card's lifetime runs out: brighter, thicker
// and glowing in the last 2 s, flowing back when the countdown restarts.
// Fills its parent; ignores the pointer.
class PerimeterTimer final : public tk::StatefulView {
 public:
  using Clock = std::function<tk::WallTime()>;
  // `now` tells the time (the scheduler's wall clock when empty).
  PerimeterTimer(std::optional<tk::WallTime> deadline, tk::Duration total, Clock now = nullptr)
      : deadline(deadline), total(total), now(std::move(now)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  std::optional<tk::WallTime> deadline;  // when the card ends
  tk::Duration total;                    // the card's lifetime
  Clock now;
};

}  // namespace ui
