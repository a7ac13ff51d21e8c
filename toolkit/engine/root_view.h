#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>
#include <functional>
#include <optional>

class QPainter;

namespace tk {

// A pointer event in the root view's logical coordinates. A scroll is a
// wheel turn or touchpad swipe at `position`, with `scrollDelta` the distance
// the content should travel (positive towards its end: down, right).
struct PointerEvent {
  enum class Kind { down, move, up, cancel, hover, exit, scroll };
  Kind kind{Kind::hover};
  QPointF position;
  int buttons{0};  // Qt::MouseButtons bits; 0 for hover and exit
  QPointF scrollDelta;
};

// A key event for the focused node. `key` is a Qt::Key; `text` what it types.
struct KeyEvent {
  enum class Kind { down, repeat, up };
  Kind kind{Kind::down};
  int key{0};
  QString text;
};

// What the engine's view controller shows: the UI layer's tree behind one
// interface. The engine forwards size, input and paint requests; the root view
// decides when a new frame is needed and asks for a repaint through the
// callback it is attached with, so no frame is produced while nothing changed
// or animates. Loop-thread only.
class RootView {
 public:
  virtual ~RootView() = default;

  // `requestRepaint` asks the view controller to call paint() soon; it is
  // cheap and coalesced. Called once, before any other member.
  virtual void attach(std::function<void()> requestRepaint) = 0;
  // The part of the view, in logical coordinates, that the latest repaint
  // request is for; an empty rectangle means all of it.
  virtual QRectF damagedRect() const { return {}; }
  virtual void setSize(QSizeF logicalSize, double devicePixelRatio) = 0;
  virtual void paint(QPainter& painter) = 0;
  virtual void handlePointer(const PointerEvent& event) = 0;
  virtual void handleKey(const KeyEvent& event) = 0;
  // The pointer's shape asked for by what lies under it, or nothing to leave
  // it to the window beneath. Read after each pointer event and each paint.
  virtual std::optional<Qt::CursorShape> cursor() const { return std::nullopt; }
};

}  // namespace tk
