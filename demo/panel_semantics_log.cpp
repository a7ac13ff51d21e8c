#include "demo/panel_semantics_log.h"

#include <QStringList>

#include "toolkit/engine/view_root.h"
#include "toolkit/scheduling/frame_scheduler.h"

namespace demo {

PanelSemanticsLog::PanelSemanticsLog(tk::ViewController& view, platform::Logger& logger)
    : view_(view), logger_(logger) {
  callback_ = tk::FrameScheduler::instance().addPersistentFrameCallback([this](tk::MonoTime) { check(); });
}

PanelSemanticsLog::~PanelSemanticsLog() { tk::FrameScheduler::instance().removePersistentFrameCallback(callback_); }

void PanelSemanticsLog::check() {
  const auto root = std::dynamic_pointer_cast<tk::ViewRoot>(view_.engine().rootView());
  if (!root) return;
  QStringList labels;
  for (const tk::SemanticsNode& node : root->semantics()) {
    if (!node.isText && !node.label.isEmpty() && !labels.contains(node.label)) labels.push_back(node.label);
  }
  const QString text = labels.isEmpty() ? QStringLiteral("(nothing)") : labels.join(QStringLiteral(" | "));
  // Running times (a stopwatch's hundredths, a timer's seconds, a transfer's
  // percent) change with every tick: a line is printed when something other
  // than their digits changes.
  QString shape = text;
  for (QChar& c : shape) {
    if (c.isDigit()) c = QLatin1Char('#');
  }
  if (shape == lastShape_) return;
  lastShape_ = shape;
  logger_.log("Panel: " + text.toStdString());
}

}  // namespace demo
