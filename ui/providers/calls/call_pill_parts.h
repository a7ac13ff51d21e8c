#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "toolkit/views/view.h"
#include "ui/providers/calls/call_layouts.h"
#include "ui/providers/calls/call_provider.h"

namespace ui {

// `text` in `slot`'s font (line height 1.2) on one line, ended by an
// ellipsis when too long. With `fill` it is aligned left-centre in all the
// space it is given (the caller places it at the slot's rect); without, it
// takes its own size.
tk::ViewPtr callTextBox(const CallText& slot, const QString& text, QColor color, bool fill = true);

// The call's length in `slot`'s font, left-centre, in a repaint boundary of
// its own keyed "call-duration": `fixed` when given, else counting up from
// `start`, else zero.
tk::ViewPtr callDurationBox(const CallText& slot, std::optional<tk::Duration> fixed, std::optional<tk::WallTime> start,
                            QColor color = Qt::white);

// The right-aligned tail of a one-line call layout, 1 px above the bottom of
// what it fills: `leading` (when given) left-centre in a box `leadingWidth`
// wide, then `trailing`.
tk::ViewPtr callCollapsedTail(tk::ViewPtr trailing, tk::ViewPtr leading, double leadingWidth);

// A call's length, counting up every second from `start` unless `fixed` is
// given, in tabular figures. A new text of the same number of characters
// rolls the characters that changed (180 ms); under reduced motion, or when
// the number of characters changes, it is replaced plainly. The one-second
// timer runs exactly while it counts.
class RollingDuration final : public tk::StatefulView {
 public:
  using Clock = std::function<tk::WallTime()>;
  RollingDuration(std::optional<tk::WallTime> start, std::optional<tk::Duration> fixed, tk::TextStyle style,
                  Clock clock = nullptr)
      : start(start), fixed(fixed), style(std::move(style)), clock(std::move(clock)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  std::optional<tk::WallTime> start;
  std::optional<tk::Duration> fixed;
  tk::TextStyle style;
  Clock clock;  // the scheduler's wall clock when empty
};

// The pulsing green dot of a live call, `size` wide, in a repaint boundary of
// its own keyed "live-dot". A still disc under reduced motion.
class LiveDot final : public tk::StatefulView {
 public:
  static constexpr quint32 kColor = 0xFF30D158;
  static constexpr tk::Duration kSwing = tk::milliseconds(2400);

  explicit LiveDot(double size) : size(size) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  double size;
};

// The "Open" capsule of a call: 64.4 by 24.3, lighter under the pointer,
// darker and smaller while pressed, with an arrow that leans out on hover.
// Its only visible text is "Open"; `label` (which names the app) is its
// accessibility label, on one button node whose tap runs `onTap`.
class OpenCapsule final : public tk::StatefulView {
 public:
  static constexpr double kWidth = 64.4;
  static constexpr double kHeight = 24.3;

  OpenCapsule(QString label, std::function<void()> onTap) : label(std::move(label)), onTap(std::move(onTap)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  QString label;
  std::function<void()> onTap;
};

// How a known calling app or service is marked: a tile in `color` (or
// `gradient`) with its `glyph` in `glyphColor`, or its drawn `logo` instead
// of the glyph.
struct CallBrand {
  using Logo = std::function<tk::ViewPtr(double size)>;

  QColor color;
  QString glyph;  // a Material Icons name
  QColor glyphColor;
  Logo logo;
  std::optional<tk::Gradient> gradient;

  // The brand of the first key, in the table's order, that the lower-cased
  // `name` contains; none when no key does.
  static const CallBrand* of(const QString& name);
};

// The mark of the app that carries a call, `size` wide: the app's own icon
// for a native app that sent one, else its brand's tile, else a neutral tile
// with a phone (or camera, for video). A circle when `circular`, else a
// square with continuous corners.
class CallMarkSquircle final : public tk::StatelessView {
 public:
  CallMarkSquircle(CallEvent event, double size, bool circular = false)
      : event(std::move(event)), size(size), circular(circular) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  CallEvent event;
  double size;
  bool circular;
};

}  // namespace ui
