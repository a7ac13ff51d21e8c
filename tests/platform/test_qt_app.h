#pragma once

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>

namespace testing_support {

// The one QApplication of a test program, made on first use on Qt's offscreen
// platform unless the caller chose another. Never destroyed: Qt's own objects
// may outlive the tests.
inline QApplication& qtApp() {
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace testing_support
