#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/engine/root_view.h"
#include "toolkit/engine/root_view_widget.h"
#include "toolkit/scheduling/scheduler.h"

namespace tk {

// What the UI layer receives from the engine at its entry.
class AppContext {
 public:
  virtual ~AppContext() = default;
  // The UI side's messenger; the host holds the other end.
  virtual BinaryMessenger& messenger() = 0;
  virtual Scheduler& scheduler() = 0;
  // Installs the tree the view controller shows; replaces any earlier one.
  virtual void setRootView(std::shared_ptr<RootView> root) = 0;
};

// The one symbol libApp.so exports: extern "C" void MarovellAppEntry(tk::AppContext*).
inline constexpr const char* kAppEntrySymbol = "MarovellAppEntry";
using AppEntryFunction = void (*)(AppContext*);

// Runs the UI layer: owns the channel bus and loads libApp.so. Not copyable.
class Engine final : public AppContext {
 public:
  explicit Engine(Scheduler& scheduler = Scheduler::instance());
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The host side's messenger, on which the host registers its channels.
  BinaryMessenger& hostMessenger() { return bus_.host(); }

  // Loads `libraryPath` (by default libApp.so beside the executable) and calls
  // its entry. Returns false, with the reason in errorString(), when the
  // library or its entry cannot be found; loading twice does nothing.
  bool loadApp(const QString& libraryPath = defaultAppPath());
  static QString defaultAppPath();
  QString errorString() const { return error_; }

  std::shared_ptr<RootView> rootView() const { return root_; }
  // Called when the root view changes, so the view controller can attach it.
  void setRootViewListener(std::function<void()> listener) { rootListener_ = std::move(listener); }

  // AppContext
  BinaryMessenger& messenger() override { return bus_.ui(); }
  Scheduler& scheduler() override { return scheduler_; }
  void setRootView(std::shared_ptr<RootView> root) override;

 private:
  Scheduler& scheduler_;
  MessageBus bus_;
  std::shared_ptr<RootView> root_;
  std::function<void()> rootListener_;
  struct Library;
  std::unique_ptr<Library> library_;
  QString error_;
};

// The widget a host puts in its window: it starts the engine and shows the
// engine's root view, forwarding size, pointer, hover, wheel and key events to
// it and showing the cursor that the root asks for.
class ViewController final : public RootViewWidget {
 public:
  // Creates the engine and loads the UI layer from `libraryPath`.
  explicit ViewController(QWidget* parent = nullptr, const QString& libraryPath = Engine::defaultAppPath());
  ~ViewController() override;

  Engine& engine() { return *engine_; }
  BinaryMessenger& messenger() { return engine_->hostMessenger(); }

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace tk
