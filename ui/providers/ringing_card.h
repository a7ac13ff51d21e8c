#pragma once

#include <QString>
#include <functional>

#include "toolkit/views/view.h"

namespace ui {

// The colour of the ringing card's second button: warm (a timer's Repeat)
// or danger (an alarm's Stop).
enum class RingingActionTone { warm, danger };

// The ringing card's collapsed line: glyph, title • status, and the value.
// Every text, glyph (a Material Icons name) and label comes from the caller;
// the line is one live-region accessibility node labelled `semanticsLabel`.
class RingingCollapsed final : public tk::StatelessView {
 public:
  RingingCollapsed(QString icon, QString title, QString status, QString value, QString semanticsLabel)
      : icon(std::move(icon)),
        title(std::move(title)),
        status(std::move(status)),
        value(std::move(value)),
        semanticsLabel(std::move(semanticsLabel)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  QString icon;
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
  RingingExpanded(QString icon, QString title, QString value, QString badgeIcon, QString status, QString primaryLabel,
                  std::function<void()> onPrimary, QString secondaryLabel, RingingActionTone tone,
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

  QString icon;
  QString title;
  QString value;
  QString badgeIcon;
  QString status;
  QString primaryLabel;
  std::function<void()> onPrimary;
  QString secondaryLabel;
  RingingActionTone tone;
  std::function<void()> onSecondary;
  QString semanticsLabel;
};

}  // namespace ui
