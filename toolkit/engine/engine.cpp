#include "toolkit/engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>

namespace tk {

// The loaded UI layer. The library is never unloaded: its code stays
// referenced by the root view, channel handlers and queued tasks it created.
struct Engine::Library {
  QLibrary library;
  AppEntryFunction entry{nullptr};
};

Engine::Engine(Scheduler& scheduler) : scheduler_(scheduler), bus_(scheduler) {}

Engine::~Engine() = default;

QString Engine::defaultAppPath() {
  // Only the executable's own folder: never the working directory or a
  // search path, so no other libApp.so can be slipped in.
  const QString folder = QCoreApplication::instance()
                             ? QCoreApplication::applicationDirPath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  return folder + QStringLiteral("/libApp.so");
}

bool Engine::loadApp(const QString& libraryPath) {
  if (library_) return true;
  // A bare or relative name would make the loader search the working
  // directory and the library path; only an existing file by absolute path loads.
  if (!QDir::isAbsolutePath(libraryPath)) {
    error_ = QStringLiteral("Not an absolute library path: %1").arg(libraryPath);
    return false;
  }
  if (!QFileInfo(libraryPath).isFile()) {
    error_ = QStringLiteral("No UI library at %1").arg(libraryPath);
    return false;
  }
  auto loaded = std::make_unique<Library>();
  loaded->library.setFileName(libraryPath);
  if (!loaded->library.load()) {
    error_ = loaded->library.errorString();
    return false;
  }
  loaded->entry = reinterpret_cast<AppEntryFunction>(loaded->library.resolve(kAppEntrySymbol));
  if (!loaded->entry) {
    error_ = QStringLiteral("%1 has no entry %2").arg(libraryPath, QString::fromLatin1(kAppEntrySymbol));
    return false;
  }
  error_.clear();
  library_ = std::move(loaded);
  library_->entry(this);
  return true;
}

void Engine::setRootView(std::shared_ptr<RootView> root) {
  // A root is attached once; installing the current one again changes nothing.
  if (root == root_) return;
  root_ = std::move(root);
  if (rootListener_) rootListener_();
}

ViewController::ViewController(QWidget* parent, const QString& libraryPath)
    : RootViewWidget(parent), engine_(std::make_unique<Engine>()) {
  engine_->setRootViewListener([this] { setRootView(engine_->rootView()); });
  if (!engine_->loadApp(libraryPath)) {
    // Keep running with an empty view: the host still works without its UI.
    std::fprintf(stderr, "Engine: cannot load the UI layer: %s\n", qPrintable(engine_->errorString()));
  }
}

ViewController::~ViewController() {
  engine_->setRootViewListener(nullptr);
  // The engine's root goes with the engine, before the bus its tree speaks on.
  setRootView(nullptr);
}

}  // namespace tk
