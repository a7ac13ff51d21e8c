#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "toolkit/views/element.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/views/text.h"
#include "toolkit/engine/view_root.h"

namespace tk {

// Makes the process's QApplication on Qt's offscreen platform (unless
// QT_QPA_PLATFORM says otherwise) when there is none, for painting in tests.
void ensureGuiApplication();

// Drives a view tree in a test: a ViewRoot on a ManualScheduler installed
// as the process's scheduler for the tester's lifetime, with the frame
// scheduler reset before and after. Input methods only deliver the event;
// call pump() to let the frame it asks for run. Not copyable.
class ViewTester final {
 public:
  ViewTester();
  // Uses `scheduler` (installed for the tester's lifetime) instead of its own.
  explicit ViewTester(ManualScheduler& scheduler);
  ~ViewTester();
  ViewTester(const ViewTester&) = delete;
  ViewTester& operator=(const ViewTester&) = delete;

  ManualScheduler& scheduler() { return *scheduler_; }
  ViewRoot& root() { return *root_; }

  // Shows `view` at `size` and runs the first frame.
  void pumpView(ViewPtr view, QSizeF size = {360, 136});
  void setSize(QSizeF size, double devicePixelRatio = 1.0);
  // Advances the clock by `d`; frames, timers and posted tasks run in order.
  // With no argument, runs what is due now and the scheduled frame, moving
  // the clock to that frame's time (at most one frame interval).
  void pump(Duration d = Duration(0));
  // Advances frame by frame until no frame is scheduled. Returns false if
  // frames keep coming for `timeout` of clock time (a repeating animation).
  bool pumpAndSettle(Duration timeout = std::chrono::seconds(10));
  bool hasScheduledFrame() const { return FrameScheduler::instance().hasScheduledFrame(); }

  // Finding elements; nullptr or empty when nothing matches.
  std::vector<Element*> findAll(const std::function<bool(const Element&)>& match) const;
  Element* find(const Key& key) const;
  template <typename T>
  std::vector<Element*> findAllOfType() const {
    return findAll([](const Element& e) { return typeid(*e.view()) == typeid(T); });
  }
  template <typename T>
  Element* findOfType() const {
    auto all = findAllOfType<T>();
    return all.empty() ? nullptr : all.front();
  }
  // The first mounted state of type S.
  template <typename S>
  S* stateOf() const {
    for (Element* e : findAll([](const Element& e) { return dynamic_cast<S*>(e.state()) != nullptr; }))
      return dynamic_cast<S*>(e->state());
    return nullptr;
  }
  // Where an element's box lies in root coordinates (through transforms).
  QRectF rectOf(const Element* element) const;
  QPointF centerOf(const Element* element) const { return rectOf(element).center(); }

  // Pointer input at root coordinates.
  void hover(QPointF position);
  void exitWindow();
  void press(QPointF position);
  void moveTo(QPointF position);
  void release();
  void cancel();
  void tap(QPointF position);
  void tap(const Element* element) { tap(centerOf(element)); }
  // Press at `from`, move by `delta` in `steps` moves `stepTime` apart, release.
  void drag(QPointF from, QPointF delta, int steps = 5, Duration stepTime = std::chrono::milliseconds(16));
  // A wheel turn or touchpad swipe at `position`: `delta` is how far the
  // content should travel, positive downwards (towards its end).
  void scroll(QPointF position, QPointF delta);
  void scroll(QPointF position, double dy) { scroll(position, QPointF(0, dy)); }
  // The pointer's shape over the view, as the view controller would set it.
  std::optional<Qt::CursorShape> cursor() const { return root_->cursor(); }

  // Key input to the focused node.
  void sendKey(int key, KeyEvent::Kind kind = KeyEvent::Kind::down, const QString& text = {});
  // Types `text` as key down and up events, one per character.
  void type(const QString& text);

  // Accessibility.
  std::vector<SemanticsNode> semantics() const { return root_->semantics(); }
  std::vector<QString> semanticsLabels() const;
  bool hasSemanticsLabel(const QString& label) const;
  std::optional<SemanticsNode> findSemantics(const QString& label) const;
  // Runs the tap action of the first node with this label, as a screen
  // reader's activation would; false when there is no such node or it has none.
  bool tapSemantics(const QString& label);
  // Whether a Text (or a line of TextRuns) with exactly this text is shown.
  bool hasText(const QString& text) const;

  // Paints the tree into a transparent image at `devicePixelRatio`.
  QImage paint(double devicePixelRatio = 1.0) const;
  // The colour at a point given in logical coordinates.
  static QColor colorAt(const QImage& image, QPointF logical);

 private:
  std::unique_ptr<ManualScheduler> ownScheduler_;
  ManualScheduler* scheduler_{nullptr};
  std::unique_ptr<ScopedScheduler> scope_;
  std::unique_ptr<ViewRoot> root_;
  QPointF pointer_;
  int buttons_{0};
};

}  // namespace tk
