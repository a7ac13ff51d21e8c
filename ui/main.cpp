// The UI layer's entry: the engine loads this library and calls MarovellAppEntry.

#include <QtGlobal>
#include <memory>

#include "toolkit/engine/engine.h"
#include "toolkit/engine/view_root.h"
#include "ui/shell/orbel_shell.h"
#include "ui/ui_messenger.h"

namespace ui {

// The application object: it starts the UI layer's one screen and lives for
// the process. Not copyable.
class MarovellApp final {
 public:
  explicit MarovellApp(tk::AppContext& context) : context_(context) {}
  MarovellApp(const MarovellApp&) = delete;
  MarovellApp& operator=(const MarovellApp&) = delete;

  // Starts the screen: the shell is the tree the engine shows, and its state
  // runs the start-up (geometry, subscriptions, first frame) once it is mounted.
  void start() {
    auto root = std::make_shared<tk::ViewRoot>();
    root->setView(tk::make<OrbelShell>());
    context_.setRootView(std::move(root));
  }

 private:
  tk::AppContext& context_;
};

}  // namespace ui

extern "C" Q_DECL_EXPORT void MarovellAppEntry(tk::AppContext* context) {
  if (!context) return;
  // An engine that calls again (a new engine in the same process) gets a new
  // application on its own messenger; the old one's pending replies are ignored.
  static std::unique_ptr<ui::MarovellApp> app;
  ui::setUiMessenger(&context->messenger());
  app = std::make_unique<ui::MarovellApp>(*context);
  app->start();
}
