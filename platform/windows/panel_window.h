#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QStringList>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/windows/cubic_curve.h"
#include "platform/windows/dragging.h"
#include "platform/windows/frame_animator.h"
#include "toolkit/scheduling/scheduler.h"

class QObject;
class QWidget;

namespace platform {

// The status-window level: above ordinary windows and the top bar.
inline constexpr int kStatusWindowLevel = 25;

// Where a panel lives among workspaces and how the window cycle treats it.
namespace collection_behavior {
inline constexpr unsigned kCanJoinAllSpaces = 1u << 0;
inline constexpr unsigned kStationary = 1u << 4;
inline constexpr unsigned kIgnoresCycle = 1u << 6;
inline constexpr unsigned kFullScreenAuxiliary = 1u << 8;
}  // namespace collection_behavior

// How a panel looks and behaves.
struct PanelConfiguration {
  // Never activates the program when shown or clicked; no title bar, border or resizing.
  bool nonActivating{true};
  bool opaque{false};
  bool clearBackground{true};
  bool hasShadow{false};
  bool movableByBackground{false};
  bool releasedWhenClosed{false};
  bool hidesOnDeactivate{false};
  // The content view draws on a clear layer.
  bool clearContentBackground{true};
  int level{0};
  unsigned collectionBehavior{0};
  // A deferred window gets its window-server number when it is first shown;
  // one that is not gets it at once, so it can be moved among spaces before
  // it ever shows.
  bool deferred{true};

  bool operator==(const PanelConfiguration&) const = default;
};

// One item dragged out of the panel into another place: a file, or a text
// with the rich forms it came with.
struct DragOutItem {
  std::optional<std::filesystem::path> file;
  QString text;
  QByteArray rtf;
  QByteArray html;
  QImage image;
  QSizeF frameSize;
};

// What the panel reports of a drag-out it began, on the loop.
struct DragOutHandlers {
  // The pointer entered (true) or left (false) the panel's frame.
  std::function<void(bool inside)> movedInOrOut;
  // The drag ended: copy when another place (the panel itself included) took
  // the item, none when it was refused or cancelled.
  std::function<void(DragOperation)> ended;
};

// What a window shows of itself at a given size of its frame: a path in its
// own top-left coordinates.
using WindowOutline = std::function<QPainterPath(QSizeF size)>;

// The pixels whose centres lie inside `outline`, as a window mask takes them.
QRegion outlineRegion(const QPainterPath& outline);

// A borderless panel that floats above other windows without taking the
// keyboard unless its key policy allows it. Frames are in the host's
// bottom-left coordinates (see Screen). Loop-thread only.
class PanelWindow {
 public:
  virtual ~PanelWindow() = default;

  virtual QRectF frame() const = 0;
  // Sets the frame at once and redraws; stops a running frame animation.
  virtual void setFrame(const QRectF& frame) = 0;
  // Moves to `frame` over `duration` along `curve`, redrawing as it goes.
  virtual void animateFrame(const QRectF& frame, tk::Duration duration, CubicCurve curve) = 0;

  virtual void configure(const PanelConfiguration& configuration) = 0;
  virtual PanelConfiguration configuration() const = 0;

  // The view that fills the panel; the panel does not own it. nullptr removes it.
  virtual void setContentView(QWidget* view) = 0;
  virtual QWidget* contentView() const = 0;

  // Asked whenever the panel would take the keyboard; without a policy it never does.
  virtual void setKeyPolicy(std::function<bool()> canBecomeKey) = 0;
  virtual bool isKeyWindow() const = 0;
  // Takes the keyboard when the key policy allows it.
  virtual void makeKeyWindow() = 0;
  virtual void resignKeyWindow() = 0;

  // Shows the panel in front (without activating the program).
  virtual void orderFront() = 0;
  // Takes the panel off the screen; it keeps its number and its place.
  virtual void orderOut() = 0;
  virtual bool isVisible() const = 0;
  // The window server's number of the panel; 0 until it has one (see
  // PanelConfiguration::deferred).
  virtual std::int64_t windowNumber() const = 0;
  // How opaque the whole window is, 0 to 1 (1 at first); at 0 nothing of it shows.
  virtual void setAlpha(double alpha) = 0;
  virtual double alpha() const = 0;
  // While set, the pointer passes through the window to what lies beneath.
  virtual void setIgnoresMouseEvents(bool ignores) = 0;
  virtual bool ignoresMouseEvents() const = 0;
  // Recomputes the window's shadow from what it now shows.
  virtual void invalidateShadow() = 0;
  // The shape of what the panel draws, for a window system that cannot show
  // its transparent pixels as such: there the window is cut to the outline,
  // following it as the frame changes size. None: the whole frame.
  virtual void setOutline(WindowOutline outline) = 0;
  // The outline changed for another reason than the frame's size.
  virtual void outlineChanged() = 0;

  // Only drags carrying one of these types reach the destination.
  virtual void registerForDraggedTypes(const QStringList& types) = 0;
  // The destination is borrowed; nullptr removes it.
  virtual void setDragDestination(DragDestination* destination) = 0;

  // Whether an input event is under way that a drag could start from: a
  // pointer button is held.
  virtual bool hasCurrentEvent() const = 0;
  // Drags `item` out from the content view, offering copy only. `source`
  // (borrowed, kept alive by the caller) is what drags over the panel name as
  // their source. False, with nothing begun, when there is no content view or
  // no current event; otherwise the handlers follow on the loop, `ended`
  // exactly once.
  virtual bool beginDragOut(DragOutItem item, QObject* source, DragOutHandlers handlers) = 0;
};

// A panel with no window behind it, whose state tests read and set directly.
// Frame animations really run, on the given scheduler.
class SimulatedPanelWindow final : public PanelWindow {
 public:
  struct Animation {
    QRectF from;
    QRectF to;
    tk::Duration duration{0};
    CubicCurve curve;
  };

  explicit SimulatedPanelWindow(tk::Scheduler& scheduler = tk::Scheduler::instance(),
                                QRectF initialFrame = QRectF(0, 0, 100, 100));

  QRectF frame() const override { return frame_; }
  void setFrame(const QRectF& frame) override;
  void animateFrame(const QRectF& frame, tk::Duration duration, CubicCurve curve) override;
  void configure(const PanelConfiguration& configuration) override;
  PanelConfiguration configuration() const override { return configuration_; }
  void setContentView(QWidget* view) override { content_ = view; }
  QWidget* contentView() const override { return content_; }
  void setKeyPolicy(std::function<bool()> canBecomeKey) override { keyPolicy_ = std::move(canBecomeKey); }
  bool isKeyWindow() const override { return isKey_; }
  void makeKeyWindow() override;
  void resignKeyWindow() override;
  void orderFront() override;
  void orderOut() override { visible_ = false; }
  bool isVisible() const override { return visible_; }
  std::int64_t windowNumber() const override { return numbered_ ? windowNumber_ : 0; }
  void setAlpha(double alpha) override { alpha_ = alpha; }
  double alpha() const override { return alpha_; }
  void setIgnoresMouseEvents(bool ignores) override { ignoresMouse_ = ignores; }
  bool ignoresMouseEvents() const override { return ignoresMouse_; }
  void invalidateShadow() override { ++shadowInvalidations_; }
  void setOutline(WindowOutline outline) override { outline_ = std::move(outline); }
  void outlineChanged() override {}
  void registerForDraggedTypes(const QStringList& types) override { draggedTypes_ = types; }
  void setDragDestination(DragDestination* destination) override { destination_ = destination; }
  bool hasCurrentEvent() const override { return currentEvent_; }
  bool beginDragOut(DragOutItem item, QObject* source, DragOutHandlers handlers) override;

  // What tests look at.
  const std::optional<Animation>& lastAnimation() const { return lastAnimation_; }
  bool isAnimating() const { return animator_.isAnimating(); }
  int makeKeyCount() const { return makeKeyCount_; }
  int resignKeyCount() const { return resignKeyCount_; }
  int frameSetCount() const { return frameSetCount_; }
  int shadowInvalidations() const { return shadowInvalidations_; }
  const QStringList& draggedTypes() const { return draggedTypes_; }
  // The outline at the frame's size now; empty without one.
  QPainterPath outline() const { return outline_ ? outline_(frame_.size()) : QPainterPath(); }
  // The number the panel gets when it is ordered front (default 1).
  void setWindowNumber(std::int64_t number) { windowNumber_ = number; }

  // A drag over and a drop on the panel, as the window server would deliver
  // them: drags without a registered type never reach the destination.
  DragOperation simulateDragEntered(const DraggingInfo& info);
  bool simulateDrop(const DraggingInfo& info);

  // A drag-out the panel began, which tests move and end.
  struct DragOut {
    DragOutItem item;
    QObject* source{nullptr};
    DragOutHandlers handlers;
  };
  // Whether a pointer button is held (default true).
  void setCurrentEvent(bool held) { currentEvent_ = held; }
  const std::optional<DragOut>& dragOut() const { return dragOut_; }
  int dragOutCount() const { return dragOutCount_; }
  // What the running drag-out looks like to a destination under it.
  DraggingInfo dragOutInfo() const;
  void simulateDragOutMoved(bool inside);
  // Drops the running drag-out on the panel itself, then ends it with copy.
  bool simulateDragOutDroppedOnPanel();
  void simulateDragOutEnded(DragOperation operation);

 private:
  QRectF frame_;
  PanelConfiguration configuration_;
  QWidget* content_{nullptr};
  std::function<bool()> keyPolicy_;
  bool isKey_{false};
  bool visible_{false};
  bool numbered_{false};
  std::int64_t windowNumber_{1};
  WindowOutline outline_;
  QStringList draggedTypes_;
  DragDestination* destination_{nullptr};
  bool currentEvent_{true};
  std::optional<DragOut> dragOut_;
  int dragOutCount_{0};
  std::optional<Animation> lastAnimation_;
  int makeKeyCount_{0};
  int resignKeyCount_{0};
  int frameSetCount_{0};
  double alpha_{1};
  bool ignoresMouse_{false};
  int shadowInvalidations_{0};
  FrameAnimator animator_;
};

}  // namespace platform
