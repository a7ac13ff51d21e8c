#include <QApplication>

#include "macos/Runner/DesktopPlatform.h"
#include "macos/Runner/MainInterface.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Marovell"));
  QApplication::setApplicationDisplayName(QStringLiteral("Marovell"));

  runner::DesktopPlatform desktop(app);
  desktop.useSessionAudio();
  runner::MainInterface interface(desktop.services());
  interface.load();
  return QApplication::exec();
}
