// The floor for the host's start: a bare frameless Qt window showing a 253 by
// 41 pill. Prints the process's CPU time, in milliseconds, when the pill is
// first painted, and ends at once.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "bench/startup/process_cpu.h"

namespace {

class Pill final : public QWidget {
 public:
  Pill() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(253, 41);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(rect(), 20.5, 20.5);
    painter.end();
    printProcessCpuAndExit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Pill pill;
  pill.show();
  return QApplication::exec();
}
