/*
 * Turns immutable views into a tree of lasting elements and keeps that tree in step as views
 * change. A state change marks its element dirty, BuildOwner::buildScope() rebuilds dirty elements
 * parents first, and updateChild() decides for a child whether its element is kept, replaced or
 * dropped. Render object elements own the boxes; when the boxes below one may have changed, it is
 * queued, and flushRelinks() gathers its child boxes again. An element must be mounted before it
 * can schedule anything, and unmounting takes it out of the owner's lists and its dependencies
 * before it is destroyed.
 */
#include "toolkit/views/element.h"

#include <algorithm>
#include <typeinfo>

#include "toolkit/views/focus.h"

namespace tk {

// ---- Key, View ------------------------------------------------------------

QString Key::toString() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return QString::fromStdString(*text);
  if (const auto* number = std::get_if<std::int64_t>(&value_)) return QString::number(*number);
  return {};
}

bool View::canUpdate(const View& oldView, const View& newView) {
  return typeid(oldView) == typeid(newView) && oldView.key() == newView.key();
}

std::unique_ptr<Element> StatelessView::createElement() const {
  return std::make_unique<StatelessElement>(shared_from_this());
}

std::unique_ptr<Element> StatefulView::createElement() const {
  return std::make_unique<StatefulElement>(shared_from_this(), createState());
}

std::unique_ptr<Element> InheritedView::createElement() const {
  return std::make_unique<InheritedElement>(shared_from_this());
}

// ---- State ----------------------------------------------------------------

void StateBase::setState(const std::function<void()>& fn) {
  // After unmount fn is not run at all, so a late callback cannot change a disposed state.
  if (!element_) return;
  if (fn) fn();
  // Tested again because fn may itself have led to this element's unmount.
  if (element_) element_->markNeedsBuild();
}

BuildContext& StateBase::context() const { return *element_; }
const ViewPtr& StateBase::viewPtr() const {
  static const ViewPtr kNone;
  return element_ ? element_->view() : kNone;
}

// ---- BuildOwner -----------------------------------------------------------

BuildOwner::BuildOwner(std::function<void()> requestFrame)
    : requestFrame_(std::move(requestFrame)), focus_(std::make_unique<FocusManager>()) {}

BuildOwner::~BuildOwner() = default;

void BuildOwner::scheduleBuildFor(Element* element) {
  dirty_.push_back(element);
  if (requestFrame_) requestFrame_();
}

void BuildOwner::buildScope() {
  // Rebuilding may dirty more elements (a child's setState during build);
  // keep going until the list stays empty.
  while (!dirty_.empty()) {
    // Elements dirtied while the batch runs land in the emptied dirty_ and form the next batch, so
    // the vector being walked never grows.
    std::vector<Element*> batch;
    batch.swap(dirty_);
    // Shallow elements go first: depths 3, 1, 2 rebuild as 1, 2, 3. A parent's rebuild may already
    // update a dirty child, whose own turn then ends at the dirty check in rebuild(). Entries
    // nulled by forget() sort to the end.
    std::stable_sort(batch.begin(), batch.end(), [](Element* a, Element* b) {
      if (!a || !b) return a != nullptr && b == nullptr;
      return a->depth() < b->depth();
    });
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Element* element = batch[i];
      if (!element) continue;
      // An element rebuilt earlier in this batch may have unmounted this one;
      // forget() nulls those entries in both lists.
      pendingBatch_ = &batch;
      element->rebuild();
      pendingBatch_ = nullptr;
    }
    needsLayout_ = true;
  }
}

void BuildOwner::forget(Element* element) {
  std::replace(dirty_.begin(), dirty_.end(), element, static_cast<Element*>(nullptr));
  // Entries are nulled rather than erased, because buildScope() is walking this batch by index
  // while the rebuild that led here is still running.
  if (pendingBatch_) std::replace(pendingBatch_->begin(), pendingBatch_->end(), element, static_cast<Element*>(nullptr));
}

void BuildOwner::scheduleRelink(RenderObjectElement* element) {
  relinks_.push_back(element);
  markNeedsLayout();
}

void BuildOwner::forgetRelink(RenderObjectElement* element) { std::erase(relinks_, element); }

void BuildOwner::flushRelinks() {
  // Relinking builds nothing, so the list stays as it is while it runs.
  std::vector<RenderObjectElement*> relinks;
  // Emptied before the loop; relinkChildren() clears the element's scheduled flag, so a later
  // change can queue it again.
  relinks.swap(relinks_);
  for (RenderObjectElement* element : relinks) element->relinkChildren();
}

void BuildOwner::markNeedsLayout() {
  needsLayout_ = true;
  if (requestFrame_) requestFrame_();
}

void BuildOwner::markNeedsPaint() {
  needsPaint_ = true;
  if (requestFrame_) requestFrame_();
}

// ---- Element --------------------------------------------------------------

Element::~Element() = default;

QSizeF Element::size() const {
  RenderBox* box = renderBox();
  return box ? box->size() : QSizeF();
}

void Element::mount(Element* parent, BuildOwner* owner) {
  // Overrides call this first, since building children hands owner_ and the depth on to them.
  parent_ = parent;
  owner_ = owner;
  depth_ = parent ? parent->depth_ + 1 : 0;
}

void Element::update(ViewPtr newView) { view_ = std::move(newView); }

void Element::unmount() {
  // The inherited elements hold raw pointers to this one, so they must drop them before it is
  // destroyed. With owner_ null afterwards, markNeedsBuild() and rebuild() do nothing.
  for (InheritedElement* inherited : dependencies_) inherited->removeDependent(this);
  dependencies_.clear();
  if (owner_) owner_->forget(this);
  owner_ = nullptr;
}

RenderBox* Element::renderBox() const { return nullptr; }

void Element::markAncestorNeedsRelink() {
  // Component elements in between have no box of their own, so the nearest render object element
  // is the one whose child list may be out of date.
  for (Element* e = parent_; e; e = e->parent_) {
    if (RenderObjectElement* holder = e->asRenderObjectElement()) {
      holder->scheduleRelink();
      return;
    }
  }
}

void Element::markNeedsBuild() {
  // The flag keeps an element from being queued twice: three setState() calls before a build make
  // one entry and one rebuild.
  if (!owner_ || dirty_) return;
  dirty_ = true;
  owner_->scheduleBuildFor(this);
}

void Element::rebuild() {
  if (!owner_ || !dirty_) return;
  performRebuild();
}

std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child, const ViewPtr& newView) {
  if (!newView) {
    if (child) child->unmount();
    return nullptr;
  }
  if (child) {
    // The very same view object means nothing to update, so the whole subtree is skipped. Dirty
    // elements inside it still rebuild through their own entries in the owner's list.
    if (child->view() == newView) return child;
    if (View::canUpdate(*child->view(), *newView)) {
      child->update(newView);
      return child;
    }
    // The old child is unmounted before its replacement is created, but its memory is held until
    // this call ends. The two therefore never share an address, which lets callers detect a
    // replacement by comparing pointers.
    child->unmount();
  }
  auto fresh = newView->createElement();
  fresh->mount(this, owner_);
  return fresh;
}

std::vector<std::unique_ptr<Element>> Element::updateChildren(std::vector<std::unique_ptr<Element>> oldChildren,
                                                              const std::vector<ViewPtr>& newViews) {
  // Pairs old children with new views so that a child keeps its element (and
  // its state) when siblings come and go around it:
  // 1. the unchanged head of the list, in order, while type and key match;
  // 2. the unchanged tail, from the end, while type and key match;
  // 3. in between, keyed views by key wherever their child moved, and unkeyed
  //    ones with the first unclaimed old child of the same type, in order.
  // What is left of the old children is unmounted; the children are updated
  // in the order of the new list.
  const auto matches = [](const std::unique_ptr<Element>& child, const ViewPtr& view) {
    // Both pointers are dereferenced, so the list must hold no null views;
    // MultiChildRenderObjectView::childViews() drops them beforehand.
    return View::canUpdate(*child->view(), *view);
  };
  std::size_t oldTop = 0, newTop = 0;
  std::size_t oldEnd = oldChildren.size(), newEnd = newViews.size();
  // 1.
  while (oldTop < oldEnd && newTop < newEnd && matches(oldChildren[oldTop], newViews[newTop])) {
    ++oldTop;
    ++newTop;
  }
  // 2.
  while (oldTop < oldEnd && newTop < newEnd && matches(oldChildren[oldEnd - 1], newViews[newEnd - 1])) {
    --oldEnd;
    --newEnd;
  }

  // A slot left null gets a fresh element below. With keyed children, old A B C D and new A C B X
  // D pair A as head and D as tail; in between, C and B find their old elements and X stays null.
  std::vector<std::unique_ptr<Element>> paired(newViews.size());
  for (std::size_t i = 0; i < newTop; ++i) paired[i] = std::move(oldChildren[i]);
  for (std::size_t i = newEnd, j = oldEnd; i < newViews.size(); ++i, ++j) paired[i] = std::move(oldChildren[j]);
  // 3.
  for (std::size_t i = newTop; i < newEnd; ++i) {
    const ViewPtr& view = newViews[i];
    for (std::size_t j = oldTop; j < oldEnd; ++j) {
      // A claimed child leaves a null behind, so two unkeyed views of one type take two different
      // old children, and a second view with the same key cannot take the first one's element.
      if (oldChildren[j] && matches(oldChildren[j], view)) {
        paired[i] = std::move(oldChildren[j]);
        break;
      }
    }
  }
  // Dropped children are unmounted before the kept ones are updated and new ones mounted, so old
  // states are disposed before new states start.
  for (std::size_t j = oldTop; j < oldEnd; ++j)
    if (oldChildren[j]) oldChildren[j]->unmount();

  std::vector<std::unique_ptr<Element>> result;
  result.reserve(newViews.size());
  for (std::size_t i = 0; i < newViews.size(); ++i) result.push_back(updateChild(std::move(paired[i]), newViews[i]));
  return result;
}

const View* Element::inheritedOfType(std::type_index type, bool depend) {
  for (Element* e = parent_; e; e = e->parent_) {
    auto* inherited = dynamic_cast<InheritedElement*>(e);
    // The type must match exactly; a view of a derived class is passed over. The search starts at
    // the parent, so the nearest match above wins and an inherited element never finds itself.
    if (!inherited || std::type_index(typeid(*inherited->view())) != type) continue;
    // A build may ask for the same view repeatedly; one entry on either side is enough, and
    // unmount() relies on the two lists matching.
    if (depend && std::find(dependencies_.begin(), dependencies_.end(), inherited) == dependencies_.end()) {
      dependencies_.push_back(inherited);
      inherited->addDependent(this);
    }
    return inherited->view().get();
  }
  return nullptr;
}

void Element::visitAncestorStates(const std::function<bool(StateBase&)>& visit) const {
  for (Element* e = parent_; e; e = e->parent_)
    if (StateBase* s = e->state())
      if (!visit(*s)) return;
}

// ---- ComponentElement -----------------------------------------------------

void ComponentElement::mount(Element* parent, BuildOwner* owner) {
  Element::mount(parent, owner);
  performRebuild();
}

void ComponentElement::unmount() {
  if (child_) child_->unmount();
  Element::unmount();
}

void ComponentElement::visitChildren(const std::function<void(Element&)>& visit) const {
  if (child_) visit(*child_);
}

RenderBox* ComponentElement::renderBox() const { return child_ ? child_->renderBox() : nullptr; }

void ComponentElement::performRebuild() {
  // The dirty flag is still set while a scheduled rebuild runs build(), so a setState() on this
  // same element from there queues no further rebuild.
  ViewPtr built = build();
  clearDirty();
  // Kept for comparison only, as updateChild() may have destroyed the element it points to.
  const Element* before = child_.get();
  child_ = updateChild(std::move(child_), built);
  // A child updated in place keeps its box; a new one brings another.
  if (child_.get() != before) markAncestorNeedsRelink();
}

void StatelessElement::update(ViewPtr newView) {
  Element::update(std::move(newView));
  rebuildNow();
}

ViewPtr StatelessElement::build() { return static_cast<const StatelessView&>(*view()).build(*this); }

// ---- StatefulElement ------------------------------------------------------

StatefulElement::StatefulElement(ViewPtr view, std::unique_ptr<StateBase> state)
    : ComponentElement(std::move(view)), state_(std::move(state)) {}

StatefulElement::~StatefulElement() = default;

void StatefulElement::mount(Element* parent, BuildOwner* owner) {
  // Skips ComponentElement::mount(), which would build at once: the state needs its element for
  // context(), and initState() and didChangeDependencies() must come before the first build.
  Element::mount(parent, owner);
  state_->element_ = this;
  state_->initState();
  state_->didChangeDependencies();
  performRebuild();
}

void StatefulElement::update(ViewPtr newView) {
  // Holds the old view alive until the state has compared it with the new one.
  ViewPtr oldView = view();
  Element::update(std::move(newView));
  state_->didUpdateViewBase(*oldView);
  rebuildNow();
}

void StatefulElement::unmount() {
  // dispose() may still reach the tree through its context (its focus
  // node's manager, an owner to stop listening to).
  if (child_) child_->unmount();
  state_->dispose();
  Element::unmount();
  // Cleared last, so context() works throughout dispose(); from here on setState() is ignored.
  state_->element_ = nullptr;
}

void StatefulElement::dependencyChanged() {
  // Only noted here and acted on in build(), so changes in several inherited views lead to one
  // didChangeDependencies() call.
  dependenciesChanged_ = true;
  markNeedsBuild();
}

ViewPtr StatefulElement::build() {
  if (dependenciesChanged_) {
    dependenciesChanged_ = false;
    state_->didChangeDependencies();
  }
  return state_->build(*this);
}

// ---- Proxies --------------------------------------------------------------

void ProxyElement::update(ViewPtr newView) {
  ViewPtr oldView = view();
  Element::update(std::move(newView));
  // Runs before the subtree is rebuilt, so dependents reached by that rebuild already know that
  // their dependency changed.
  updated(*oldView);
  rebuildNow();
}

ViewPtr ProxyElement::build() { return childOf(*view()); }

const ViewPtr& InheritedElement::childOf(const View& view) const {
  return static_cast<const InheritedView&>(view).child;
}

void InheritedElement::updated(const View& oldView) {
  if (!static_cast<const InheritedView&>(*view()).updateShouldNotify(static_cast<const InheritedView&>(oldView)))
    return;
  // Walks a copy, so the loop stays valid even if the list of dependents changes meanwhile.
  for (Element* dependent : std::vector<Element*>(dependents_)) dependent->dependencyChanged();
}

void InheritedElement::unmount() {
  // Dependents are descendants, so unmounting the child first lets them remove themselves while
  // this element still exists.
  ProxyElement::unmount();
  dependents_.clear();
}

void InheritedElement::addDependent(Element* element) { dependents_.push_back(element); }
void InheritedElement::removeDependent(Element* element) { std::erase(dependents_, element); }

namespace {
class ParentDataElement final : public ProxyElement {
 public:
  using ProxyElement::ProxyElement;
  void applyParentData(ParentData& data) const override {
    static_cast<const ParentDataView&>(*view()).applyParentData(data);
  }

 protected:
  const ViewPtr& childOf(const View& view) const override { return static_cast<const ParentDataView&>(view).child; }
  // The box below may stay the same, which ComponentElement::performRebuild() would not report, so
  // the relink that applies the new data is asked for here.
  void updated(const View&) override { markAncestorNeedsRelink(); }
};
}  // namespace

std::unique_ptr<Element> ParentDataView::createElement() const {
  return std::make_unique<ParentDataElement>(shared_from_this());
}

// ---- Render object elements -----------------------------------------------

std::unique_ptr<Element> RenderObjectView::createElement() const {
  return std::make_unique<RenderObjectElement>(shared_from_this(), createRenderBox());
}

std::vector<ViewPtr> MultiChildRenderObjectView::childViews() const {
  std::vector<ViewPtr> views;
  views.reserve(children.size());
  for (const auto& child : children)
    if (child) views.push_back(child);
  return views;
}

RenderObjectElement::RenderObjectElement(ViewPtr view, std::unique_ptr<RenderBox> box)
    : Element(std::move(view)), box_(std::move(box)) {}

// Children go first: their boxes are borrowed by ours.
RenderObjectElement::~RenderObjectElement() { children_.clear(); }

void RenderObjectElement::mount(Element* parent, BuildOwner* owner) {
  Element::mount(parent, owner);
  static_cast<const RenderObjectView&>(*view()).updateRenderBox(*box_);
  performRebuild();
}

void RenderObjectElement::update(ViewPtr newView) {
  // The box already has the new values when paint and layout are judged, so the comparison is
  // between the two views, and the old one must stay alive for it.
  const ViewPtr oldView = view();
  Element::update(std::move(newView));
  const auto& current = static_cast<const RenderObjectView&>(*view());
  const auto& previous = static_cast<const RenderObjectView&>(*oldView);
  current.updateRenderBox(*box_);
  if (current.changesPaint(previous)) box_->markNeedsPaint();
  if (current.changesLayout(previous)) {
    box_->markNeedsLayout();
    if (owner()) owner()->markNeedsLayout();
  }
  rebuildNow();
}

void RenderObjectElement::performRebuild() {
  clearDirty();
  updateChildElements(static_cast<const RenderObjectView&>(*view()).childViews());
}

void RenderObjectElement::updateChildElements(const std::vector<ViewPtr>& views) {
  // Addresses are taken before the children are moved out. The same elements in the same order
  // need no relink; a reorder, an insertion or a removal does.
  std::vector<const Element*> before;
  before.reserve(children_.size());
  for (const auto& child : children_) before.push_back(child.get());
  children_ = updateChildren(std::move(children_), views);
  const bool same = std::equal(children_.begin(), children_.end(), before.begin(), before.end(),
                               [](const auto& child, const Element* old) { return child.get() == old; });
  if (!same) scheduleRelink();
}

void RenderObjectElement::scheduleRelink() {
  if (relinkScheduled_ || !owner()) return;
  relinkScheduled_ = true;
  owner()->scheduleRelink(this);
}

void RenderObjectElement::unmount() {
  for (auto& child : children_) child->unmount();
  // The owner keeps a raw pointer to this element, and Element::unmount() clears the owner, so the
  // entry has to go first.
  if (relinkScheduled_ && owner()) owner()->forgetRelink(this);
  relinkScheduled_ = false;
  Element::unmount();
}

void RenderObjectElement::visitChildren(const std::function<void(Element&)>& visit) const {
  for (const auto& child : children_) visit(*child);
}

void RenderObjectElement::relinkChildren() {
  relinkScheduled_ = false;
  std::vector<RenderBox*> boxes;
  boxes.reserve(children_.size());
  bool changed = false;
  for (const auto& child : children_) {
    RenderBox* box = child->renderBox();
    if (!box) continue;
    // Starts from defaults for each child, so values set by a parent data view that has since gone
    // do not linger. Elements nearer the box apply theirs later.
    ParentData data;
    for (Element* e = child.get(); e; e = e->passThroughChild()) e->applyParentData(data);
    if (!(box->parentData == data)) {
      box->parentData = data;
      changed = true;
    }
    boxes.push_back(box);
  }
  // Compared before setChildren() replaces the old list; a relink that finds the same boxes with
  // equal data does not mark this box for layout.
  if (changed || boxes != box_->children()) box_->markNeedsLayout();
  box_->setChildren(std::move(boxes));
}

}  // namespace tk
