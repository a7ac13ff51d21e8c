#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "macos/Runner/lock_card/LockCardView.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "toolkit/views/view.h"

namespace runner {

// How a card button looks for its pressed flag: a wash behind it, and a
// shrink and sideways nudge while pressed (a dim instead under reduced
// motion).
struct CardPressStyle {
  bool hovering{false};
  Ink ink;
  double nudge{0};
  bool reduceMotion{false};

  struct Look {
    QColor backdrop;
    double opacity{1};
    double scale{1};
    double shift{0};
    bool operator==(const Look&) const = default;
  };
  Look look(bool pressed) const;
  // Going down is quick; the release springs back (a short ease under
  // reduced motion).
  CardTiming pressTiming(bool pressed) const;
};

// A symbol swapped by name: the new one pops in from 0.72 while the old one
// fades (only fades under reduced motion).
tk::ViewPtr poppingSymbol(const QString& glyph, double size, QColor color);

// A circular button showing one symbol. A new symbol replaces the old one
// with a pop (a cross-fade under reduced motion); the button keeps its
// identity, so its hover survives the change.
class CardButton final : public tk::StatefulView {
 public:
  struct Props {
    double size{28};
    QString glyph;
    double glyphSize{14};
    int weight{400};
    QColor tint;
    Ink ink;
    double nudge{0};
    QString label;
    std::optional<QColor> fill;
    std::function<void()> action;
  };
  explicit CardButton(Props props, tk::Key key = {}) : tk::StatefulView(std::move(key)), props(std::move(props)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  Props props;
};

// One of the card's three transport buttons, as the track's kind and state
// choose it.
struct TransportButton {
  enum class Action { previous, toggle, next, back15, forward15 };
  double x{0};
  double size{28};
  QString glyph;
  double glyphSize{14};
  int weight{400};
  double nudge{0};
  QString label;
  Action action{Action::toggle};
  bool operator==(const TransportButton&) const = default;
};
// Left, middle and right.
std::array<TransportButton, 3> transportButtons(bool spokenWord, bool playing);
// Runs `action` on the model.
void perform(LockCardModel& model, TransportButton::Action action);

// The playback-speed capsule: the current rate, cycled by a click.
class SpeedCapsule final : public tk::StatefulView {
 public:
  SpeedCapsule(LockCardModel& model, Ink ink) : model(&model), ink(ink) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  LockCardModel* model;
  Ink ink;
};

}  // namespace runner
