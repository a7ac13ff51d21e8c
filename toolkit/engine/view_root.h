#pragma once

#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/views/render_box.h"
#include "toolkit/engine/root_view.h"
#include "toolkit/views/view.h"

namespace tk {

class BuildOwner;
class Element;
class FocusManager;
class PointerRouter;

// Shows a view tree through the engine's RootView interface. It builds and
// lays out on frames of FrameScheduler::instance() (only when something
// changed), asks for a repaint after such a frame, routes pointer events to
// the boxes under the pointer and key events to the focused node, and
// re-checks which mouse regions hold the pointer after every frame, so a
// region that moves under a still pointer gets its enter or exit. The tree
// is shown inside an Overlay, where tooltips float above it. Views read
// the reduce-motion flag and the colour scheme while they build, so a change
// of either rebuilds the whole tree (every state hears didChangeDependencies()).
// Loop-thread only. Not copyable.
class ViewRoot final : public RootView {
 public:
  ViewRoot();
  ~ViewRoot() override;
  ViewRoot(const ViewRoot&) = delete;
  ViewRoot& operator=(const ViewRoot&) = delete;

  // Mounts `view` (or updates the mounted tree to it) and lays it out at once.
  void setView(ViewPtr view);

  // RootView
  void attach(std::function<void()> requestRepaint) override;
  QRectF damagedRect() const override { return damaged_; }
  void setSize(QSizeF logicalSize, double devicePixelRatio) override;
  void paint(QPainter& painter) override;
  void handlePointer(const PointerEvent& event) override;
  void handleKey(const KeyEvent& event) override;
  std::optional<Qt::CursorShape> cursor() const override;

  // The frame's work, run by the frame callback: build what is dirty, relink
  // and lay out the render tree, re-check mouse regions, and ask for a
  // repaint of what was marked: the repaint boundaries whose layers changed,
  // or everything when something outside them did. Returns whether anything
  // changed.
  bool drawFrame();

  QSizeF size() const { return size_; }
  double devicePixelRatio() const { return devicePixelRatio_; }
  Element* rootElement() const;
  RenderBox* renderRoot() const;
  FocusManager& focusManager();
  // The boxes under `position`, deepest first.
  HitTestResult hitTest(QPointF position) const;
  // The accessibility nodes in paint order.
  std::vector<SemanticsNode> semantics() const;
  // Where the pointer is over the view, if it is.
  std::optional<QPointF> pointerPosition() const;

 private:
  void requestFrame();
  void layoutNow();
  void rebuildEverything();
  // Collects and clears the paint marks of the render tree: false when
  // nothing is to be repainted, else true with `damaged_` set (empty: all).
  bool takeDamage();

  std::unique_ptr<BuildOwner> owner_;
  std::unique_ptr<Element> root_;
  std::unique_ptr<PointerRouter> pointer_;
  std::function<void()> requestRepaint_;
  QSizeF size_;
  QRectF damaged_;
  double devicePixelRatio_{1.0};
  std::uint64_t frameCallbackId_{0};
  std::uint64_t motionListener_{0};
  std::uint64_t schemeListener_{0};
  bool sizeChanged_{false};
  bool inFrame_{false};
};

}  // namespace tk
