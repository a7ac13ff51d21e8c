#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "toolkit/views/render_box.h"
#include "toolkit/views/view.h"

namespace tk {

class FocusManager;
class InheritedElement;
class RenderObjectElement;

// Tracks the elements that need a rebuild and what the next frame must do.
// One per root; the elements reach it through owner(). Loop-thread only.
class BuildOwner final {
 public:
  // `requestFrame` is called whenever there is work for a frame.
  explicit BuildOwner(std::function<void()> requestFrame);
  ~BuildOwner();
  BuildOwner(const BuildOwner&) = delete;
  BuildOwner& operator=(const BuildOwner&) = delete;

  void scheduleBuildFor(Element* element);
  // Rebuilds the dirty elements, parents before children.
  void buildScope();
  // Called by an element that unmounts while it may be listed as dirty.
  void forget(Element* element);
  bool hasDirtyElements() const { return !dirty_.empty(); }

  // An element whose box's children, or what they tell it, may have
  // changed: its box is relinked before the next layout.
  void scheduleRelink(RenderObjectElement* element);
  void forgetRelink(RenderObjectElement* element);
  // Relinks the boxes of the listed elements.
  void flushRelinks();

  // Something changed that needs a new layout, or only a new paint.
  void markNeedsLayout();
  void markNeedsPaint();
  bool needsLayout() const { return needsLayout_; }
  bool needsPaint() const { return needsPaint_; }
  void clearNeeds() { needsLayout_ = needsPaint_ = false; }

  FocusManager& focusManager() { return *focus_; }

 private:
  std::function<void()> requestFrame_;
  std::vector<Element*> dirty_;
  std::vector<Element*>* pendingBatch_{nullptr};
  std::vector<RenderObjectElement*> relinks_;
  bool needsLayout_{false};
  bool needsPaint_{false};
  std::unique_ptr<FocusManager> focus_;
};

// The live counterpart of a view: it keeps the view's state and its place in
// the tree across rebuilds. Framework code; feature code sees BuildContext.
class Element : public BuildContext {
 public:
  explicit Element(ViewPtr view) : view_(std::move(view)) {}
  ~Element() override;

  const ViewPtr& view() const override { return view_; }
  bool mounted() const override { return owner_ != nullptr; }
  QSizeF size() const override;
  Element* parent() const { return parent_; }
  BuildOwner* owner() const { return owner_; }
  int depth() const { return depth_; }

  virtual void mount(Element* parent, BuildOwner* owner);
  // Shows `newView`, of the same type and key as the current one.
  virtual void update(ViewPtr newView);
  // Unmounts the children, then this element.
  virtual void unmount();
  virtual void visitChildren(const std::function<void(Element&)>& visit) const {}

  // The box that stands for this element in the render tree: its own, or the
  // one of its only child.
  virtual RenderBox* renderBox() const;
  // For the render-tree relinking: what this element adds to its box's
  // parent data (Positioned, Expanded) and the one child it passes through.
  virtual void applyParentData(ParentData& data) const {}
  virtual Element* passThroughChild() const { return nullptr; }

  void markNeedsBuild();
  bool dirty() const { return dirty_; }
  // Rebuilds if dirty and mounted.
  void rebuild();
  // An inherited view this element depends on changed.
  virtual void dependencyChanged() { markNeedsBuild(); }
  virtual StateBase* state() const { return nullptr; }

 protected:
  virtual void performRebuild() { dirty_ = false; }
  void clearDirty() { dirty_ = false; }
  // Rebuilds at once (after an update from the parent), dirty or not.
  void rebuildNow() {
    dirty_ = true;
    performRebuild();
  }
  // The standard child update: keep, update in place, or replace.
  std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, const ViewPtr& newView);
  // The same for a list: an unchanged head and tail are kept in place; in
  // between, keyed views find their child by key and unkeyed ones the next
  // old child of their type, so a child keeps its state while siblings of
  // another type come and go before it.
  std::vector<std::unique_ptr<Element>> updateChildren(std::vector<std::unique_ptr<Element>> oldChildren,
                                                       const std::vector<ViewPtr>& newViews);

  const View* inheritedOfType(std::type_index type, bool depend) override;
  void visitAncestorStates(const std::function<bool(StateBase&)>& visit) const override;
  // The box this element stands for, or its parent data, changed: the
  // nearest render object element above relinks its children.
  void markAncestorNeedsRelink();
  virtual RenderObjectElement* asRenderObjectElement() { return nullptr; }

 private:
  friend class InheritedElement;
  ViewPtr view_;
  Element* parent_{nullptr};
  BuildOwner* owner_{nullptr};
  int depth_{0};
  bool dirty_{true};
  std::vector<InheritedElement*> dependencies_;
};

// An element with exactly one child that it gets by building (stateless,
// stateful) or from its view (proxies).
class ComponentElement : public Element {
 public:
  using Element::Element;
  void mount(Element* parent, BuildOwner* owner) override;
  void unmount() override;
  void visitChildren(const std::function<void(Element&)>& visit) const override;
  RenderBox* renderBox() const override;
  Element* passThroughChild() const override { return child_.get(); }

 protected:
  void performRebuild() override;
  virtual ViewPtr build() = 0;

  std::unique_ptr<Element> child_;
};

class StatelessElement final : public ComponentElement {
 public:
  using ComponentElement::ComponentElement;
  void update(ViewPtr newView) override;

 protected:
  ViewPtr build() override;
};

class StatefulElement final : public ComponentElement {
 public:
  StatefulElement(ViewPtr view, std::unique_ptr<StateBase> state);
  ~StatefulElement() override;
  void mount(Element* parent, BuildOwner* owner) override;
  void update(ViewPtr newView) override;
  void unmount() override;
  void dependencyChanged() override;
  StateBase* state() const override { return state_.get(); }

 protected:
  ViewPtr build() override;

 private:
  std::unique_ptr<StateBase> state_;
  bool dependenciesChanged_{false};
};

// A component whose child is a field of its view.
class ProxyElement : public ComponentElement {
 public:
  using ComponentElement::ComponentElement;
  void update(ViewPtr newView) override;

 protected:
  ViewPtr build() override;
  virtual const ViewPtr& childOf(const View& view) const = 0;
  virtual void updated(const View& oldView) {}
};

class InheritedElement final : public ProxyElement {
 public:
  using ProxyElement::ProxyElement;
  void unmount() override;
  void addDependent(Element* element);
  void removeDependent(Element* element);

 protected:
  const ViewPtr& childOf(const View& view) const override;
  void updated(const View& oldView) override;

 private:
  std::vector<Element*> dependents_;
};

// A view that tells its parent's layout something about its child, such as
// Positioned within a Stack or Expanded within a Row.
class ParentDataView : public View {
 public:
  ParentDataView(ViewPtr child, Key key = {}) : View(std::move(key)), child(std::move(child)) {}
  virtual void applyParentData(ParentData& data) const = 0;
  std::unique_ptr<Element> createElement() const final;

  ViewPtr child;
};

// A view that makes a render box. childViews() are laid out by that box.
class RenderObjectView : public View {
 public:
  using View::View;
  virtual std::unique_ptr<RenderBox> createRenderBox() const = 0;
  // Copies this view's fields into a box made by createRenderBox().
  virtual void updateRenderBox(RenderBox& box) const {}
  // Whether the box paints differently once this view replaces `oldView` (of
  // the same type). Views whose boxes only lay out their children say no:
  // moving or resizing a child marks its paint by itself.
  virtual bool changesPaint(const RenderObjectView& oldView) const { return true; }
  // Whether the box lays out differently once this view replaces `oldView`
  // (of the same type). Views that only paint, clip or take input say no.
  virtual bool changesLayout(const RenderObjectView& oldView) const { return true; }
  virtual std::vector<ViewPtr> childViews() const { return {}; }
  std::unique_ptr<Element> createElement() const override;
};

class SingleChildRenderObjectView : public RenderObjectView {
 public:
  explicit SingleChildRenderObjectView(ViewPtr child = nullptr, Key key = {})
      : RenderObjectView(std::move(key)), child(std::move(child)) {}
  std::vector<ViewPtr> childViews() const override {
    return child ? std::vector<ViewPtr>{child} : std::vector<ViewPtr>{};
  }
  ViewPtr child;
};

class MultiChildRenderObjectView : public RenderObjectView {
 public:
  explicit MultiChildRenderObjectView(std::vector<ViewPtr> children = {}, Key key = {})
      : RenderObjectView(std::move(key)), children(std::move(children)) {}
  std::vector<ViewPtr> childViews() const override;
  std::vector<ViewPtr> children;  // null entries are skipped
};

// The element of a RenderObjectView: owns the box and keeps its children.
class RenderObjectElement : public Element {
 public:
  RenderObjectElement(ViewPtr view, std::unique_ptr<RenderBox> box);
  ~RenderObjectElement() override;
  void mount(Element* parent, BuildOwner* owner) override;
  void update(ViewPtr newView) override;
  void unmount() override;
  void visitChildren(const std::function<void(Element&)>& visit) const override;
  RenderBox* renderBox() const override { return box_.get(); }
  // Links the boxes of the children to this element's box, with their
  // parent data; marks its layout when either changed.
  void relinkChildren();
  // Relinks before the next layout.
  void scheduleRelink();

 protected:
  void performRebuild() override;
  RenderObjectElement* asRenderObjectElement() override { return this; }
  // Updates the children to `views`, relinking their boxes when the list
  // of elements changed.
  void updateChildElements(const std::vector<ViewPtr>& views);
  std::unique_ptr<RenderBox> box_;
  std::vector<std::unique_ptr<Element>> children_;

 private:
  bool relinkScheduled_{false};
};

}  // namespace tk
