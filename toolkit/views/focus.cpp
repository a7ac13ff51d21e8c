/*
 * Routes keyboard focus for one root. A mounted Focus view's state attaches its node to the root's
 * manager, which keeps unowned pointers to the attached nodes and to the one holding focus. Nodes
 * and manager point at each other, so whichever is destroyed first clears the other's link. Key
 * events start at the focused node's element and climb the parents.
 */
#include "toolkit/views/focus.h"

#include <algorithm>

#include "toolkit/views/element.h"

namespace tk {

FocusNode::~FocusNode() {
  if (manager_) manager_->detach(*this);
}

void FocusNode::requestFocus() {
  wantsFocus_ = true;
  if (manager_) manager_->focus(this);
}

void FocusNode::unfocus() {
  wantsFocus_ = false;
  if (manager_ && manager_->primaryFocus() == this) manager_->focus(nullptr);
}

bool FocusNode::hasFocus() const { return manager_ && manager_->primaryFocus() == this; }

FocusManager::~FocusManager() {
  for (FocusNode* node : nodes_) {
    node->manager_ = nullptr;
    node->element_ = nullptr;
  }
}

void FocusManager::attach(FocusNode& node, Element& element) {
  // Leaving the former manager first keeps it from holding a pointer that this node's destructor
  // would no longer clear.
  if (node.manager_ && node.manager_ != this) node.manager_->detach(node);
  node.manager_ = this;
  node.element_ = &element;
  if (std::find(nodes_.begin(), nodes_.end(), &node) == nodes_.end()) nodes_.push_back(&node);
  if (node.wantsFocus_) primary_ = &node;
}

void FocusManager::detach(FocusNode& node) {
  // wantsFocus_ survives, so a node that asked for focus and never called unfocus() takes it again
  // on its next attach.
  std::erase(nodes_, &node);
  if (primary_ == &node) primary_ = nullptr;
  node.manager_ = nullptr;
  node.element_ = nullptr;
}

void FocusManager::detachFrom(const Element& element) {
  const auto held = std::find_if(nodes_.begin(), nodes_.end(), [&](FocusNode* n) { return n->element_ == &element; });
  if (held != nodes_.end()) detach(**held);
}

namespace {
class FocusState final : public State<Focus> {
 public:
  FocusNode& node() { return view().focusNode ? *view().focusNode : ownNode_; }

  void initState() override {
    // Attaching comes first: requestFocus() reaches the manager only through the node's manager_.
    attach(node());
    if (view().autofocus && !manager().primaryFocus()) node().requestFocus();
  }
  void didUpdateView(const Focus& oldView) override {
    // Compared by address only, never dereferenced.
    const FocusNode* oldNode = oldView.focusNode ? oldView.focusNode : &ownNode_;
    if (oldNode == &node()) return;
    // Detach before attaching, since detachFrom() stops at the first node held by this element.
    manager().detachFrom(*elementOf());
    attach(node());
  }
  // Runs while the element still has its owner; the node is not touched, as
  // a borrowed one may have died before the view that names it.
  void dispose() override { manager().detachFrom(*elementOf()); }
  ViewPtr build(BuildContext&) override { return view().child; }

 private:
  Element* elementOf() { return static_cast<Element*>(&context()); }
  FocusManager& manager() { return elementOf()->owner()->focusManager(); }
  void attach(FocusNode& n) { manager().attach(n, *elementOf()); }

  FocusNode ownNode_;
};
}  // namespace

std::unique_ptr<StateBase> Focus::createState() const { return std::make_unique<FocusState>(); }

bool FocusManager::dispatchKey(const KeyEvent& event) {
  if (!primary_ || !primary_->element_) return false;
  FocusNode& node = *primary_;
  for (Element* e = node.element_; e; e = e->parent()) {
    // state() is null for elements without one; the cast then yields null too, and the walk moves
    // up.
    auto* state = dynamic_cast<FocusState*>(e->state());
    if (!state) continue;
    const Focus& view = state->view();
    if (view.onKeyEvent && view.onKeyEvent(state->node(), event) == KeyEventResult::handled) return true;
    // The handler may have unmounted the tree; stop if the focus went away.
    if (primary_ != &node) return false;
  }
  return false;
}

}  // namespace tk
