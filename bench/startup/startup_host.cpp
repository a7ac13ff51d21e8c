// The host as the product starts it (macos/Runner/main.cpp), watched for its
// first correct frame: the panel's view painted at 253 by 41 with its content
// laid out at that size. Prints the process's CPU time, in milliseconds, at
// that paint, and ends at once. Children the host started are left to end
// with their parent.
#include <QApplication>
#include <QEvent>

#include "bench/startup/process_cpu.h"
#include "macos/Runner/panel/Program.h"
#include "toolkit/engine/engine.h"
#include "toolkit/engine/view_root.h"

namespace {

class FirstPillFrame final : public QObject {
 public:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* controller = dynamic_cast<tk::ViewController*>(target);
    if (!controller || controller->size() != QSize(253, 41)) return false;
    const auto* root = dynamic_cast<tk::ViewRoot*>(controller->engine().rootView().get());
    const tk::RenderBox* box = root ? root->renderRoot() : nullptr;
    if (!box || box->size() != QSizeF(253, 41)) return false;
    // The frame is painted once the event is handled.
    static_cast<QObject*>(controller)->event(event);
    printProcessCpuAndExit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Marovell"));
  QApplication::setApplicationDisplayName(QStringLiteral("Marovell"));
  FirstPillFrame watcher;
  app.installEventFilter(&watcher);

  runner::Program program(app);
  return QApplication::exec();
}
