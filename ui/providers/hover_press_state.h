#pragma once

#include <optional>

#include "toolkit/views/input_views.h"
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
