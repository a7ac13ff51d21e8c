#pragma once

#include <QObject>
#include <functional>

#include "platform/windows/dragging.h"
#include "platform/windows/panel_window.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// One file source's drag-outs from the panel: whether one is under way,
// whether the pointer is over the panel (so a drop now deletes the item), and
// the object that drags over the panel name as their source. Loop-thread
// only. Not copyable.
class DragOutSession final {
 public:
  struct Handlers {
    // The state the source shows changed (the drag began, or the pointer
    // entered or left the panel).
    std::function<void()> changed;
    // The drag ended, after the session was reset: copy when another place
    // took the item, none when it was refused or cancelled.
    std::function<void(platform::DragOperation)> ended;
  };

  explicit DragOutSession(platform::PanelWindow& panel) : panel_(panel) {}
  DragOutSession(const DragOutSession&) = delete;
  DragOutSession& operator=(const DragOutSession&) = delete;

  bool isActive() const { return isActive_; }
  bool isPendingDelete() const { return isPendingDelete_; }
  // Whether a drag over the panel is this session's own.
  bool owns(const platform::DraggingInfo& info) const { return info.source != nullptr && info.source == &source_; }
  // The item left the source during the drag: a drop now deletes nothing.
  void clearPendingDelete() { isPendingDelete_ = false; }
  // Whether a drag could begin now: none is under way, the panel has its
  // content and a pointer button is held.
  bool canBegin() const;

  // Begins dragging `item` out of the panel; false, changing nothing, when
  // the panel cannot. Otherwise the session is active and `changed` is
  // called at once.
  bool begin(platform::DragOutItem item, Handlers handlers);

 private:
  void moved(bool inside);
  void finished(platform::DragOperation operation);

  platform::PanelWindow& panel_;
  QObject source_;
  Handlers handlers_;
  bool isActive_{false};
  bool isPendingDelete_{false};
  // Last: the panel's later calls check it first.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
