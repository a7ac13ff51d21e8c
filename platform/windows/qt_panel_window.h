#pragma once

#include <memory>

#include "platform/windows/compositor_presence.h"
#include "platform/windows/panel_window.h"

namespace platform {

// The panel as a real frameless Qt window: it stays above normal windows, on
// every workspace, out of the task bar and the window cycle, and takes the
// keyboard only while its key policy allows. Frames are converted to Qt's
// top-left coordinates against the primary screen. Where the window system
// does not blend its transparent pixels (see CompositorPresence), the
// window is cut to its outline; where it does, it stays translucent.
// Loop-thread only.
class QtPanelWindow final : public PanelWindow {
 public:
  // `presence` none: the display's own.
  explicit QtPanelWindow(tk::Scheduler& scheduler = tk::Scheduler::instance(),
                         std::shared_ptr<CompositorPresence> presence = nullptr);
  ~QtPanelWindow() override;
  QtPanelWindow(const QtPanelWindow&) = delete;
  QtPanelWindow& operator=(const QtPanelWindow&) = delete;

  QRectF frame() const override;
  void setFrame(const QRectF& frame) override;
  void animateFrame(const QRectF& frame, tk::Duration duration, CubicCurve curve) override;
  void configure(const PanelConfiguration& configuration) override;
  PanelConfiguration configuration() const override { return configuration_; }
  void setContentView(QWidget* view) override;
  QWidget* contentView() const override;
  void setKeyPolicy(std::function<bool()> canBecomeKey) override;
  bool isKeyWindow() const override;
  void makeKeyWindow() override;
  void resignKeyWindow() override;
  void orderFront() override;
  void orderOut() override;
  bool isVisible() const override;
  std::int64_t windowNumber() const override;
  void setAlpha(double alpha) override;
  double alpha() const override { return alpha_; }
  void setIgnoresMouseEvents(bool ignores) override;
  bool ignoresMouseEvents() const override { return ignoresMouse_; }
  // Qt draws no shadow of its own to recompute: the window manager's follows the window.
  void invalidateShadow() override {}
  void setOutline(WindowOutline outline) override;
  void outlineChanged() override { updateMask(); }
  void registerForDraggedTypes(const QStringList& types) override;
  void setDragDestination(DragDestination* destination) override;
  bool hasCurrentEvent() const override;
  bool beginDragOut(DragOutItem item, QObject* source, DragOutHandlers handlers) override;

  // The top-level widget, for tests that look at the real window.
  QWidget& widget();
  // How often the window's mask was set or cleared.
  int maskUpdates() const { return maskUpdates_; }

 private:
  class Widget;
  void applyFrame(const QRectF& frame);
  void updateMask();
  void runDragOut(DragOutItem item, QObject* source);

  std::unique_ptr<Widget> widget_;
  PanelConfiguration configuration_;
  QRectF frame_;
  double alpha_{1};
  bool ignoresMouse_{false};
  WindowOutline outline_;
  int maskUpdates_{0};
  std::shared_ptr<CompositorPresence> presence_;
  Subscription presenceChanges_;
  FrameAnimator animator_;
  tk::Scheduler& scheduler_;
  // Last: a drag-out begun on a later turn checks it first.
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform
