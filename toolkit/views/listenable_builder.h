#pragma once

#include <functional>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/views/view.h"

namespace tk {

// The state of the builders below: listens while mounted and follows a
// change of listenable.
template <typename V>
class ListenableState final : public State<V> {
 public:
  void initState() override { subscribe(); }
  void didUpdateView(const V& oldView) override {
    if (V::sourceOf(oldView) == V::sourceOf(this->view())) return;
    unsubscribe(V::sourceOf(oldView));
    subscribe();
  }
  void dispose() override { unsubscribe(V::sourceOf(this->view())); }
  ViewPtr build(BuildContext& context) override { return V::buildWith(this->view(), context); }

 private:
  void subscribe() {
    if (auto* l = V::sourceOf(this->view())) id_ = l->addListener([this] { this->setState(); });
  }
  void unsubscribe(Listenable* l) {
    if (l && id_) l->removeListener(id_);
    id_ = 0;
  }
  ListenerId id_{0};
};

// Rebuilds `builder` whenever `listenable` notifies. `child` is handed to the
// builder unchanged, for a subtree that does not depend on the listenable.
// The listenable is borrowed (usually owned by a State above).
class ListenableBuilder final : public StatefulView {
 public:
  using BuildFn = std::function<ViewPtr(BuildContext&, const ViewPtr& child)>;
  ListenableBuilder(Listenable* listenable, BuildFn builder, ViewPtr child = nullptr, Key key = {})
      : StatefulView(std::move(key)), listenable(listenable), builder(std::move(builder)), child(std::move(child)) {}
  std::unique_ptr<StateBase> createState() const override {
    return std::make_unique<ListenableState<ListenableBuilder>>();
  }

  Listenable* listenable{nullptr};
  BuildFn builder;
  ViewPtr child;

 private:
  template <typename V>
  friend class ListenableState;
  static Listenable* sourceOf(const ListenableBuilder& view) { return view.listenable; }
  static ViewPtr buildWith(const ListenableBuilder& view, BuildContext& context) {
    return view.builder ? view.builder(context, view.child) : view.child;
  }
};

// Rebuilds `builder` with the current value whenever `listenable` notifies.
template <typename T>
class ValueListenableBuilder final : public StatefulView {
 public:
  using BuildFn = std::function<ViewPtr(BuildContext&, const T& value, const ViewPtr& child)>;
  ValueListenableBuilder(ValueListenable<T>* listenable, BuildFn builder, ViewPtr child = nullptr, Key key = {})
      : StatefulView(std::move(key)), listenable(listenable), builder(std::move(builder)), child(std::move(child)) {}

  std::unique_ptr<StateBase> createState() const override {
    return std::make_unique<ListenableState<ValueListenableBuilder<T>>>();
  }

  ValueListenable<T>* listenable{nullptr};
  BuildFn builder;
  ViewPtr child;

 private:
  template <typename V>
  friend class ListenableState;
  static Listenable* sourceOf(const ValueListenableBuilder& view) { return view.listenable; }
  static ViewPtr buildWith(const ValueListenableBuilder& view, BuildContext& context) {
    if (!view.builder || !view.listenable) return view.child;
    return view.builder(context, view.listenable->value(), view.child);
  }
};

}  // namespace tk
