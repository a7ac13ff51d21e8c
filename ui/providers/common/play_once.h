#pragma once

#include <functional>
#include <memory>

#include "toolkit/motion/curves.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"

namespace ui {

// Runs a value from 0 to 1 over `duration` on `curve` once, when first shown,
// and builds its look from the value; later rebuilds keep the motion where
// it is. The dashboard's entries, pops and fades.
class PlayOnce final : public tk::StatefulView {
 public:
  using BuildFn = std::function<tk::ViewPtr(double t, const tk::ViewPtr& child)>;
  PlayOnce(tk::Duration duration, tk::CurvePtr curve, BuildFn builder, tk::ViewPtr child, tk::Key key = {})
      : tk::StatefulView(std::move(key)),
        duration(duration),
        curve(std::move(curve)),
        builder(std::move(builder)),
        child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  tk::Duration duration;
  tk::CurvePtr curve;
  BuildFn builder;
  tk::ViewPtr child;
};

}  // namespace ui
