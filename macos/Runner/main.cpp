/*
 * Starts the Qt application and runs its event loop; program is declared after app and so
 * destroyed before it.
 */
#include <QApplication>

#include "macos/Runner/panel/Program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Marovell"));
  QApplication::setApplicationDisplayName(QStringLiteral("Marovell"));

  runner::Program program(app);
  return QApplication::exec();
}
