#pragma once

#include <QString>
#include <functional>

#include "toolkit/engine/root_view.h"
#include "toolkit/views/view.h"

namespace tk {

class FocusManager;

enum class KeyEventResult { handled, ignored };

// A place that can hold keyboard focus. Usually a State owns one and hands it
// to a Focus view; the node joins its root's focus manager while that view is
// mounted. requestFocus() before that takes effect when it mounts. Not copyable.
class FocusNode final {
 public:
  explicit FocusNode(QString debugLabel = {}) : debugLabel_(std::move(debugLabel)) {}
  ~FocusNode();
  FocusNode(const FocusNode&) = delete;
  FocusNode& operator=(const FocusNode&) = delete;

  void requestFocus();
  // Gives up focus if this node has it.
  void unfocus();
  // This node holds the focus (key events start here).
  bool hasFocus() const;
  const QString& debugLabel() const { return debugLabel_; }
  // The Focus view's element that holds this node, while mounted.
  Element* element() const { return element_; }

 private:
  friend class FocusManager;
  QString debugLabel_;
  FocusManager* manager_{nullptr};
  Element* element_{nullptr};  // the Focus view's element while mounted
  bool wantsFocus_{false};
};

// The focus of one root: which node has it and where key events go.
class FocusManager final {
 public:
  FocusManager() = default;
  ~FocusManager();
  FocusManager(const FocusManager&) = delete;
  FocusManager& operator=(const FocusManager&) = delete;

  FocusNode* primaryFocus() const { return primary_; }
  // Offers the event to the focused node's Focus view, then to each Focus view
  // above it, until one handles it. Returns whether one did.
  bool dispatchKey(const KeyEvent& event);

  // Used by the Focus view.
  void attach(FocusNode& node, Element& element);
  void detach(FocusNode& node);
  // Detaches whatever node `element` holds, reaching it only through this
  // manager's own list: a borrowed node may already be gone.
  void detachFrom(const Element& element);
  void focus(FocusNode* node) { primary_ = node; }

 private:
  FocusNode* primary_{nullptr};
  std::vector<FocusNode*> nodes_;
};

// Makes its subtree a focus place with `focusNode` (or a node of its own) and
// receives the key events of the focused node below it (or of its own node)
// that nothing deeper handled.
class Focus final : public StatefulView {
 public:
  using KeyHandler = std::function<KeyEventResult(FocusNode&, const KeyEvent&)>;
  Focus(ViewPtr child, FocusNode* focusNode = nullptr, KeyHandler onKeyEvent = {}, bool autofocus = false)
      : child(std::move(child)), focusNode(focusNode), onKeyEvent(std::move(onKeyEvent)), autofocus(autofocus) {}
  std::unique_ptr<StateBase> createState() const override;

  ViewPtr child;
  FocusNode* focusNode{nullptr};  // borrowed; must outlive the view's element
  KeyHandler onKeyEvent;
  bool autofocus{false};
};

}  // namespace tk
