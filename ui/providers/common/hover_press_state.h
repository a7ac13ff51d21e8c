#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "toolkit/motion/curves.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/view.h"

namespace ui {

// A view state that follows whether the pointer rests on its view and
// whether it is pressed there, from raw pointer events that take no part in
// gesture recognition, so taps inside still reach their detectors.
template <typename V>
class HoverPressState : public tk::State<V> {
 protected:
  // `child` inside the regions that track hover and press, with `cursor` over it.
  tk::ViewPtr tracked(tk::ViewPtr child, std::optional<Qt::CursorShape> cursor = std::nullopt) {
    auto listener = tk::make<tk::Listener>(
        std::move(child),
        tk::Listener::Handlers{.onPointerDown = [this](const tk::PointerDetails&) { setPressed(true); },
                               .onPointerMove = {},
                               .onPointerUp = [this](const tk::PointerDetails&) { setPressed(false); },
                               .onPointerCancel = [this](const tk::PointerDetails&) { setPressed(false); }});
    return tk::make<tk::MouseRegion>(
        listener, [this](const tk::PointerDetails&) { setHovered(true); },
        [this](const tk::PointerDetails&) { setHovered(false); }, tk::PointerCallback{}, cursor);
  }

  // `child` as a button: it eases to `pressedScale` while pressed (80 ms in,
  // 120 ms back), takes taps anywhere on it under a pointing hand, and reads
  // to a screen reader as the button `label`.
  tk::ViewPtr pressableButton(tk::ViewPtr child, double pressedScale, const std::function<void()>& onTap,
                              const QString& label) {
    auto scaled = tk::make<tk::TweenAnimationBuilder<double>>(
        pressed() ? pressedScale : 1.0, tk::milliseconds(pressed() ? 80 : 120),
        [](tk::BuildContext&, const double& scale, const tk::ViewPtr& inner) -> tk::ViewPtr {
          return tk::Transform::scale(scale, inner);
        },
        tk::Curves::easeOut, std::move(child));
    auto tappable = tk::make<tk::GestureDetector>(scaled, onTap, tk::HitTestBehavior::opaque);
    return tk::make<tk::Semantics>(
        tracked(tappable, Qt::PointingHandCursor),
        tk::Semantics::Props{.label = label, .excludeSemantics = true, .button = true, .onTap = onTap});
  }

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }

 private:
  void setPressed(bool pressed) {
    if (pressed != pressed_) this->setState([&] { pressed_ = pressed; });
  }
  void setHovered(bool hovered) {
    if (hovered != hovered_) this->setState([&] { hovered_ = hovered; });
  }

  bool hovered_{false};
  bool pressed_{false};
};

}  // namespace ui
