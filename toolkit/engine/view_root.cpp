#include "toolkit/engine/view_root.h"

#include <QPainter>

#include "toolkit/views/color_scheme.h"
#include "toolkit/views/element.h"
#include "toolkit/views/focus.h"
#include "toolkit/views/overlay.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/pointer_router.h"

namespace tk {

namespace {
// The top of every tree: a box that fills the root's size.
class RootHostView final : public SingleChildRenderObjectView {
 public:
  using SingleChildRenderObjectView::SingleChildRenderObjectView;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderBox>(); }
};

void collectSemantics(const RenderBox& box, const QTransform& toRoot, std::vector<SemanticsNode>& out) {
  if (!box.describeSemantics(out, toRoot)) return;
  for (const RenderBox* child : box.children()) collectSemantics(*child, box.childTransform(*child) * toRoot, out);
}
}  // namespace

ViewRoot::ViewRoot()
    : owner_(std::make_unique<BuildOwner>([this] { requestFrame(); })),
      pointer_(std::make_unique<PointerRouter>([this](QPointF p) { return hitTest(p); })) {
  frameCallbackId_ = FrameScheduler::instance().addPersistentFrameCallback([this](MonoTime) { drawFrame(); });
  motionListener_ = MotionSettings::addListener([this] { rebuildEverything(); });
  schemeListener_ = ColorSchemeSettings::addListener([this] { rebuildEverything(); });
}

ViewRoot::~ViewRoot() {
  MotionSettings::removeListener(motionListener_);
  ColorSchemeSettings::removeListener(schemeListener_);
  FrameScheduler::instance().removePersistentFrameCallback(frameCallbackId_);
  if (root_) root_->unmount();
  root_.reset();
}

void ViewRoot::setView(ViewPtr view) {
  auto host = std::make_shared<RootHostView>(make<Overlay>(std::move(view)));
  if (root_) {
    root_->update(host);
  } else {
    root_ = host->createElement();
    root_->mount(nullptr, owner_.get());
  }
  inFrame_ = true;
  owner_->buildScope();
  layoutNow();
  owner_->clearNeeds();
  inFrame_ = false;
  sizeChanged_ = true;  // the next frame repaints and re-checks the mouse regions
  requestFrame();
}

void ViewRoot::attach(std::function<void()> requestRepaint) { requestRepaint_ = std::move(requestRepaint); }

void ViewRoot::setSize(QSizeF logicalSize, double devicePixelRatio) {
  if (logicalSize == size_ && devicePixelRatio == devicePixelRatio_) return;
  size_ = logicalSize;
  devicePixelRatio_ = devicePixelRatio;
  sizeChanged_ = true;
  // Qt paints a resized window at once, before our next frame would come:
  // the tree is laid out at the new size now, so that paint shows it. A
  // frame under way lays it out itself.
  if (inFrame_) {
    owner_->markNeedsLayout();
  } else {
    drawFrame();
  }
}

void ViewRoot::requestFrame() {
  // Work found while a frame runs is done by that frame.
  if (!inFrame_) FrameScheduler::instance().scheduleFrame();
}

void ViewRoot::rebuildEverything() {
  // The flags are read by plain function calls, not through inherited views, so
  // no dependency lists say who read them: every element counts as a reader.
  // They change rarely, so the one full rebuild is cheap enough.
  if (!root_) return;
  std::function<void(Element&)> visit = [&visit](Element& element) {
    element.dependencyChanged();
    element.visitChildren(visit);
  };
  visit(*root_);
}

void ViewRoot::layoutNow() {
  if (!root_) return;
  owner_->flushRelinks();
  if (RenderBox* box = root_->renderBox()) box->layout(BoxConstraints::tight(size_));
}

bool ViewRoot::drawFrame() {
  inFrame_ = true;
  const bool built = owner_->hasDirtyElements();
  owner_->buildScope();
  const bool changed = built || owner_->needsLayout() || owner_->needsPaint() || sizeChanged_;
  if (owner_->needsLayout() || sizeChanged_) layoutNow();
  owner_->clearNeeds();
  const bool resized = sizeChanged_;
  sizeChanged_ = false;
  inFrame_ = false;
  if (!changed) return false;
  const bool damaged = takeDamage();
  if (damaged || resized) {
    if (resized) damaged_ = QRectF();
    if (requestRepaint_) requestRepaint_();
  }
  pointer_->updateMouseRegions();
  return true;
}

bool ViewRoot::takeDamage() {
  RenderBox* box = renderRoot();
  if (!box) return false;
  const std::optional<QRectF> damage = box->takeFrameDamage();
  if (!damage) return false;
  // Antialiased edges reach into the next device pixel.
  damaged_ = damage->isEmpty() ? QRectF() : damage->adjusted(-1, -1, 1, 1);
  return true;
}

void ViewRoot::paint(QPainter& painter) {
  // A size set while a frame ran is laid out before it is shown.
  if (sizeChanged_ && !inFrame_) drawFrame();
  if (RenderBox* box = renderRoot()) box->paint(painter);
}

void ViewRoot::handlePointer(const PointerEvent& event) { pointer_->handle(event); }

void ViewRoot::handleKey(const KeyEvent& event) { owner_->focusManager().dispatchKey(event); }

std::optional<Qt::CursorShape> ViewRoot::cursor() const { return pointer_->cursor(); }

Element* ViewRoot::rootElement() const { return root_.get(); }
RenderBox* ViewRoot::renderRoot() const { return root_ ? root_->renderBox() : nullptr; }
FocusManager& ViewRoot::focusManager() { return owner_->focusManager(); }
std::optional<QPointF> ViewRoot::pointerPosition() const { return pointer_->position(); }

HitTestResult ViewRoot::hitTest(QPointF position) const {
  HitTestResult result;
  if (RenderBox* box = renderRoot()) box->hitTest(result, position);
  return result;
}

std::vector<SemanticsNode> ViewRoot::semantics() const {
  std::vector<SemanticsNode> nodes;
  if (RenderBox* box = renderRoot()) collectSemantics(*box, QTransform(), nodes);
  return nodes;
}

}  // namespace tk
