#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/text.h"
#include "toolkit/views/view.h"
#include "ui/providers/now_playing/audio_route_values.h"

namespace ui {

// The glyph names of the card's controls, in the Material Icons font.
namespace np_glyph {
inline constexpr const char* kOpenArrow = "north_east";
inline constexpr const char* kPlay = "play_arrow";
inline constexpr const char* kPause = "pause";
inline constexpr const char* kPrevious = "skip_previous";
inline constexpr const char* kNext = "skip_next";
// The font has skips of 5, 10 and 30 seconds only: 15 is this circular
// arrow, mirrored for forward, with the figure laid inside.
inline constexpr const char* kSkipArrow = "replay";
inline constexpr const char* kSpeakerOff = "volume_off";
inline constexpr const char* kSpeakerQuiet = "volume_mute";
inline constexpr const char* kSpeakerLow = "volume_down";
inline constexpr const char* kSpeakerFull = "volume_up";
inline constexpr const char* kBack = "chevron_left";
inline constexpr const char* kCheck = "check";
inline constexpr const char* kError = "error";
inline constexpr const char* kMusicNote = "music_note";
}  // namespace np_glyph

// The glyph of an output device's kind.
QString outputKindGlyph(AudioOutputKind kind);
// The speaker glyph for a volume level: off when muted or at most 0.01, then
// without waves below 0.34, one wave below 0.67, full waves above.
QString speakerGlyph(double level, bool muted);

enum class TransportGlyph { play, pause, previous, next, back15, forward15 };
// A transport glyph in a square of `size`.
tk::ViewPtr transportGlyph(TransportGlyph glyph, double size, QColor color);

// The title as a link to the player's app: a scrolling line with a small
// arrow that shows on hover, dimmed while pressed. Inactive, it takes no taps
// and leaves the cursor to what lies beneath.
class TitleLink final : public tk::StatefulView {
 public:
  TitleLink(QString title, tk::TextStyle style, bool active, std::function<void()> onTap)
      : title(std::move(title)), style(std::move(style)), active(active), onTap(std::move(onTap)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  QString title;
  tk::TextStyle style;
  bool active;
  std::function<void()> onTap;
};

// The playback position as a thin track: a click seeks there, a drag
// previews and commits once at its end, a cancelled drag drops the preview.
// Thicker and brighter under a resting pointer or a drag.
class ScrubTrack final : public tk::StatefulView {
 public:
  static constexpr double kDefaultWidth = 248.0;
  static constexpr tk::Duration kHoverIntent = tk::milliseconds(120);

  ScrubTrack(double progress, bool paused, std::function<void(std::optional<double>)> onChange,
             std::function<void(double)> onCommit)
      : progress(progress), paused(paused), onChange(std::move(onChange)), onCommit(std::move(onCommit)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  double progress;
  bool paused;
  std::function<void(std::optional<double>)> onChange;  // a preview fraction, or none
  std::function<void(double)> onCommit;                 // seek to this fraction
};

// A small dark label with tabular figures, over the scrub track.
class ScrubTooltip final : public tk::StatelessView {
 public:
  explicit ScrubTooltip(QString text) : text(std::move(text)) {}
  tk::ViewPtr build(tk::BuildContext&) const override;

  QString text;
};

// The system volume: a mute button and a short slider. It reads the volume
// when made and when the route's name changes, shows nothing until the
// output is known to take a volume, and sends at most one value per 40 ms of
// dragging plus the final one. It never reads back its own sends.
class VolumeControl final : public tk::StatefulView {
 public:
  static constexpr tk::Duration kSendInterval = tk::milliseconds(40);
  static constexpr double kSliderWidth = 60.0;

  explicit VolumeControl(std::optional<std::string> routeName) : routeName(std::move(routeName)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  std::optional<std::string> routeName;
};

// A round transport button: a white disk with a black glyph when primary,
// else a bare white glyph. A semantics button with `label`.
class CtlButton final : public tk::StatelessView {
 public:
  CtlButton(TransportGlyph glyph, QString label, double diameter, std::function<void()> onTap, bool primary)
      : glyph(glyph), label(std::move(label)), diameter(diameter), onTap(std::move(onTap)), primary(primary) {}
  tk::ViewPtr build(tk::BuildContext&) const override;

  TransportGlyph glyph;
  QString label;
  double diameter;
  std::function<void()> onTap;
  bool primary;
};

// The playback speed in a small capsule; a new label rises into place.
class SpeedCapsule final : public tk::StatelessView {
 public:
  SpeedCapsule(QString label, std::function<void()> onTap) : label(std::move(label)), onTap(std::move(onTap)) {}
  tk::ViewPtr build(tk::BuildContext&) const override;

  QString label;
  std::function<void()> onTap;
};

// The output in use: a laptop glyph for the built-in output, else the
// device's glyph and name in a capsule at most 110 px wide. Its name shows
// in a tooltip after 450 ms of hovering.
class OutputButton final : public tk::StatelessView {
 public:
  static constexpr double kMaxCapsuleWidth = 110.0;
  static constexpr tk::Duration kTooltipDelay = tk::milliseconds(450);

  OutputButton(std::optional<AudioRouteSnapshot> route, bool dimmed, std::function<void()> onTap)
      : route(std::move(route)), dimmed(dimmed), onTap(std::move(onTap)) {}
  tk::ViewPtr build(tk::BuildContext&) const override;

  // "This Mac" for the built-in output (or none), else the route's name.
  static QString shownName(const std::optional<AudioRouteSnapshot>& route);

  std::optional<AudioRouteSnapshot> route;
  bool dimmed;
  std::function<void()> onTap;
};

// A tap target as every control of the card has it: a semantics button with
// `label` running `onTap`, pressed down to `pressedScale` with a highlight of
// the given corners.
tk::ViewPtr pressableButton(tk::ViewPtr child, const QString& label, std::function<void()> onTap,
                            double pressedScale, double cornerRadius);

}  // namespace ui
