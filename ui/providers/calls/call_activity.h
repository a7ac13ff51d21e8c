#pragma once

#include <QString>
#include <optional>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"
#include "ui/engine/activity.h"
#include "ui/providers/calls/call_pill_controller.h"
#include "ui/providers/calls/call_provider.h"

namespace ui {

// Every text of a call, derived from its event and, for an ended call, its
// final length. The app is the trimmed app name; a blank title counts as none.
class CallCopy final {
 public:
  explicit CallCopy(CallEvent event, std::optional<tk::Duration> length = std::nullopt)
      : event_(std::move(event)), length_(length) {}

  bool hasApp() const;
  bool hasTitle() const;
  // The length as the clock-like text; none without a length.
  std::optional<QString> lengthText() const;
  // The title, else the app, else "Call in progress".
  QString name() const;
  // The title, else the app, else "Call".
  QString endedName() const;
  // The app, else "call": what Open is followed by in the capsule's label.
  QString openLabel() const;
  // The second line: the app, kind and state as far as they are known.
  QString subtitle() const;
  // The one sentence assistive technology reads for the call.
  QString semantics() const;

 private:
  QString app() const;
  QString title() const;
  QString kind() const;
  bool ended() const { return event_.state == CallState::ended; }

  CallEvent event_;
  std::optional<tk::Duration> length_;
};

// The "call" activity for one event: the call's hold cue (its span 2 s live,
// 1500 ms ended; shown for an ended call only when it stays over 1 s), the
// highest priority, and the pill in both forms.
Activity buildCallActivity(const CallEvent& event, std::optional<tk::Duration> length, CallPressHandler onPress,
                           tk::Duration lifetime);

// The call pill's content, collapsed (253 by 41) or expanded (360 by 136).
// A new call id slides the old content out and the new in; a new event of
// the same call updates it in place, morphing a live call to its ended form.
class CallPill final : public tk::StatelessView {
 public:
  CallPill(CallEvent event, bool expanded, std::optional<tk::Duration> length, CallPressHandler onPress)
      : event(std::move(event)), expanded(expanded), length(length), onPress(std::move(onPress)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  CallEvent event;
  bool expanded;
  std::optional<tk::Duration> length;
  CallPressHandler onPress;
};

}  // namespace ui
