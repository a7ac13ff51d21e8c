// The one main of every test program. CTest runs each test case in a process
// of its own, so the QApplication that widgets, painting and fonts need is made
// here, before any test, on the offscreen platform unless one is chosen.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
