#pragma once

#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>

namespace tk {

// The declarative view layer's two central kinds. A View is an immutable
// description rebuilt from state; a BuildContext is the place of a view in the
// live tree, through which builders look up inherited values.
class View;
class BuildContext;
using ViewPtr = std::shared_ptr<const View>;

class Element;
class StateBase;

// Identifies a view among its siblings across rebuilds: a string or an integer.
// A null key (the default) matches by position and type only.
class Key final {
 public:
  Key() = default;
  Key(const char* text) : value_(std::string(text)) {}
  Key(std::string text) : value_(std::move(text)) {}
  Key(const QString& text) : value_(text.toStdString()) {}
  Key(int number) : value_(static_cast<std::int64_t>(number)) {}
  Key(std::int64_t number) : value_(number) {}

  bool isNull() const { return value_.index() == 0; }
  bool operator==(const Key& other) const = default;
  QString toString() const;

 private:
  std::variant<std::monostate, std::string, std::int64_t> value_;
};

// An immutable description of part of the interface. Views are shared as
// ViewPtr (pointer to const) and never change once shared; rebuilding makes new
// views. An element is kept across rebuilds when the new view has the same
// dynamic type and key as the old one. Always made by make_shared (make<T>()).
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Key key = {}) : key_(std::move(key)) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  const Key& key() const { return key_; }
  // Only before the view is shared (see makeKeyed()).
  void setKey(Key key) { key_ = std::move(key); }

  virtual std::unique_ptr<Element> createElement() const = 0;

  // Whether an element showing `oldView` may be updated to show `newView`.
  static bool canUpdate(const View& oldView, const View& newView);

 private:
  Key key_;
};

// Makes a view: tk::make<Padding>(EdgeInsets::all(8), child).
template <typename T, typename... Args>
std::shared_ptr<T> make(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}
// Makes a view with a key: tk::makeKeyed<Text>("row-3", "Three").
template <typename T, typename... Args>
std::shared_ptr<T> makeKeyed(Key key, Args&&... args) {
  auto view = std::make_shared<T>(std::forward<Args>(args)...);
  view->setKey(std::move(key));
  return view;
}

// The place of a view in the live tree. Handed to build methods; valid while the
// element is mounted. Loop-thread only.
class BuildContext {
 public:
  virtual ~BuildContext() = default;

  virtual const ViewPtr& view() const = 0;
  virtual bool mounted() const = 0;
  // The size of the nearest render box at or below this place after the last
  // layout; empty before the first layout.
  virtual QSizeF size() const = 0;

  // The nearest InheritedView of exactly type T above this place, or nullptr.
  // This place rebuilds whenever that view is replaced and its
  // updateShouldNotify() says so.
  template <typename T>
  const T* dependOn() {
    return static_cast<const T*>(inheritedOfType(std::type_index(typeid(T)), true));
  }
  // The same lookup without the rebuild dependency (for use in callbacks).
  template <typename T>
  const T* findInherited() {
    return static_cast<const T*>(inheritedOfType(std::type_index(typeid(T)), false));
  }
  // The state of the nearest stateful ancestor whose state is an S, or nullptr.
  template <typename S>
  S* findAncestorState() const {
    S* found = nullptr;
    visitAncestorStates([&found](StateBase& state) {
      found = dynamic_cast<S*>(&state);
      return found == nullptr;
    });
    return found;
  }

 protected:
  virtual const View* inheritedOfType(std::type_index type, bool depend) = 0;
  // Calls `visit` for each ancestor state, nearest first, while it returns true.
  virtual void visitAncestorStates(const std::function<bool(StateBase&)>& visit) const = 0;
};

// A view built from its own fields and inherited values only.
class StatelessView : public View {
 public:
  using View::View;
  virtual ViewPtr build(BuildContext& context) const = 0;
  std::unique_ptr<Element> createElement() const final;
};

// A view whose State object lives as long as its element: kept across
// rebuilds while type and key match, created anew when the key changes.
class StatefulView : public View {
 public:
  using View::View;
  virtual std::unique_ptr<StateBase> createState() const = 0;
  std::unique_ptr<Element> createElement() const final;
};

// The mutable part of a StatefulView. Derive from State<YourView>.
// Lifecycle: initState() once after mounting, didChangeDependencies() after it
// and whenever an inherited view it depends on changes, didUpdateView() when
// the parent rebuilds with a new view of the same type and key, build() as
// often as needed, dispose() once when removed. Not copyable.
class StateBase {
 public:
  StateBase() = default;
  virtual ~StateBase() = default;
  StateBase(const StateBase&) = delete;
  StateBase& operator=(const StateBase&) = delete;

  virtual void initState() {}
  virtual void didChangeDependencies() {}
  virtual void dispose() {}
  virtual ViewPtr build(BuildContext& context) = 0;

  // Runs `fn` (may be empty) and schedules a rebuild at the next frame; several
  // calls before that frame make one rebuild. Does nothing once disposed.
  void setState(const std::function<void()>& fn = {});
  bool mounted() const { return element_ != nullptr; }
  // Valid only while mounted.
  BuildContext& context() const;
  const ViewPtr& viewPtr() const;

 protected:
  virtual void didUpdateViewBase(const View& oldView) {}

 private:
  friend class StatefulElement;
  Element* element_{nullptr};
};

template <typename T>
class State : public StateBase {
 public:
  // The current view; replaced before didUpdateView() runs.
  const T& view() const { return static_cast<const T&>(*viewPtr()); }
  virtual void didUpdateView(const T& oldView) {}

 protected:
  void didUpdateViewBase(const View& oldView) final { didUpdateView(static_cast<const T&>(oldView)); }
};

// Hands a value down the tree: descendants find it with dependOn<T>() and
// rebuild when a new one replaces it and updateShouldNotify() is true.
class InheritedView : public View {
 public:
  explicit InheritedView(ViewPtr child, Key key = {}) : View(std::move(key)), child(std::move(child)) {}
  virtual bool updateShouldNotify(const InheritedView& oldView) const = 0;
  std::unique_ptr<Element> createElement() const final;

  ViewPtr child;
};

// A StatelessView whose build is a function: handy for small local pieces.
class Builder final : public StatelessView {
 public:
  using BuildFn = std::function<ViewPtr(BuildContext&)>;
  explicit Builder(BuildFn builder, Key key = {}) : StatelessView(std::move(key)), builder(std::move(builder)) {}
  ViewPtr build(BuildContext& context) const override { return builder ? builder(context) : nullptr; }

  BuildFn builder;
};

}  // namespace tk
