#pragma once

#include <QString>
#include <functional>

#include "toolkit/views/icon.h"
#include "toolkit/views/view.h"

namespace ui {

// A glyph of the ringing card, named in the font it belongs to: "timer" is
// in both icon fonts, as a filled clock and as an outline. A bare name is a
// Material Icons name.
struct RingingGlyph {
  RingingGlyph(const char* name) : name(QString::fromUtf8(name)) {}
  RingingGlyph(QString name) : name(std::move(name)) {}
  RingingGlyph(tk::IconFont font, QString name) : font(font), name(std::move(name)) {}

  tk::IconFont font{tk::IconFont::material};
  QString name;
};

// The colour of the ringing card's second button: warm (a timer's Repeat)
// or danger (an alarm's Stop).
enum class RingingActionTone { warm, danger };

// The ringing card's collapsed line: glyph, title • status, and the value.
// Every text, glyph and label comes from the caller;
// the line is one live-region accessibility node labelled `semanticsLabel`.
class RingingCollapsed final : public tk::StatelessView {
 public:
  RingingCollapsed(RingingGlyph icon, QString title, QString status, QString value, QString semanticsLabel)
      : icon(std::move(icon)),
        title(std::move(title)),
        status(std::move(status)),
        value(std::move(value)),
        semanticsLabel(std::move(semanticsLabel)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  RingingGlyph icon;
  QString title;
  QString status;
  QString value;
  QString semanticsLabel;
};

// The expanded ringing card: the title, the large value and the status over
// two buttons of equal width. A tap runs that button's callback only; the
// card never removes itself.
class RingingExpanded final : public tk::StatelessView {
 public:
  RingingExpanded(RingingGlyph icon, QString title, QString value, RingingGlyph badgeIcon, QString status,
                  QString primaryLabel, std::function<void()> onPrimary, QString secondaryLabel, RingingActionTone tone,
                  std::function<void()> onSecondary, QString semanticsLabel)
      : icon(std::move(icon)),
        title(std::move(title)),
        value(std::move(value)),
        badgeIcon(std::move(badgeIcon)),
        status(std::move(status)),
        primaryLabel(std::move(primaryLabel)),
        onPrimary(std::move(onPrimary)),
        secondaryLabel(std::move(secondaryLabel)),
        tone(tone),
        onSecondary(std::move(onSecondary)),
        semanticsLabel(std::move(semanticsLabel)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  RingingGlyph icon;
  QString title;
  QString value;
  RingingGlyph badgeIcon;
  QString status;
  QString primaryLabel;
  std::function<void()> onPrimary;
  QString secondaryLabel;
  RingingActionTone tone;
  std::function<void()> onSecondary;
  QString semanticsLabel;
};

}  // namespace ui
