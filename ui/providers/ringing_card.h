#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "toolkit/views/icon.h"
#include "toolkit/views/view.h"

namespace ui {

// A glyph named in the font it belongs to ("timer" is in both icon fonts).
struct RingingGlyph {
  tk::IconFont font{tk::IconFont::material};
  QString name;
};

// The colour of the ringing card's second button.
enum class RingingActionTone { warm, danger };

// The ringing card's collapsed line: the icon, title + " • " + status (cut
// first when space is short) and the value in tabular figures; one live
// region labelled `semanticsLabel`.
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

// The ringing card: a small icon and title line, the value large, the badge
// with the status, and two buttons side by side, the second coloured by
// `tone`. A tap runs its callback; the card never removes itself.
class RingingExpanded final : public tk::StatelessView {
 public:
  struct Props {
    RingingGlyph icon;
    QString title;
    QString value;
    RingingGlyph badgeIcon;
    QString status;
    QString primaryLabel;
    std::function<void()> onPrimary;
    QString secondaryLabel;
    RingingActionTone tone{RingingActionTone::warm};
    std::function<void()> onSecondary;
    QString semanticsLabel;
  };
  explicit RingingExpanded(Props props) : props(std::move(props)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  Props props;
};

}  // namespace ui
