#pragma once

#include <QWidget>
#include <memory>

#include "toolkit/engine/root_view.h"

namespace tk {

// A widget that shows a root view: it gives the root its size and device
// pixel ratio, paints it, forwards pointer (press, move, release, hover, exit,
// wheel) and key events to it, and shows the cursor the root asks for. A host
// shows a root of its own in any window with one, without the engine; the
// view controller is one that shows the engine's root. Its background is
// clear: the root paints everything that is seen. Loop-thread only.
class RootViewWidget : public QWidget {
 public:
  explicit RootViewWidget(QWidget* parent = nullptr);
  ~RootViewWidget() override;

  // Shows `root` (nullptr: nothing), attaching it and giving it this widget's
  // size. Showing the current root again changes nothing. A root is attached
  // to one widget, once; a replaced root stops hearing input.
  void setRootView(std::shared_ptr<RootView> root);
  const std::shared_ptr<RootView>& rootView() const { return root_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // Shows the cursor the root asks for, or the window's beneath it.
  void applyCursor();

  std::shared_ptr<RootView> root_;
};

}  // namespace tk
