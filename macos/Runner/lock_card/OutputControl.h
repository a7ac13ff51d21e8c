#pragma once

#include <QString>
#include <optional>

#include "macos/Runner/lock_card/CardSymbol.h"
#include "macos/Runner/lock_card/LockCardView.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "toolkit/views/view.h"

namespace runner {

// The symbol for a kind of output: the first of its candidates that
// `available` can draw, else the plain speaker. Asked anew on every call.
QString outputSymbol(LockCardModel::Output output, const SymbolSet& available = CardSymbol::isAvailable);

// The control at the card's lower right that shows the current output and
// opens the picker: a pill with the output's symbol and name for a named
// output that is not the speakers (while details show), else a round button.
class OutputControl final : public tk::StatefulView {
 public:
  OutputControl(LockCardModel& model, Ink ink, SymbolSet symbols = CardSymbol::isAvailable)
      : model(&model), ink(ink), symbols(std::move(symbols)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  struct Form {
    bool wide{false};
    QString glyph;
    std::optional<QString> tooltip;
    bool operator==(const Form&) const = default;
  };
  static Form formOf(const LockCardModel& model, const SymbolSet& symbols = CardSymbol::isAvailable);

  LockCardModel* model;
  Ink ink;
  SymbolSet symbols;
};

// The panel that replaces the card's content while the picker is open: the
// devices to switch to, the progress of a switch and a failure banner with a
// retry. The model owns the list, the switch and the timers.
class OutputPicker final : public tk::StatefulView {
 public:
  OutputPicker(LockCardModel& model, Ink ink, SymbolSet symbols = CardSymbol::isAvailable)
      : model(&model), ink(ink), symbols(std::move(symbols)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  static constexpr double kListTop = 38;
  // The device list's height: shorter by the banner when it shows.
  static double listHeight(bool compact, bool banner);
  // The failure banner's top edge.
  static double bannerTop(bool compact) { return compact ? 92 : 122; }
  // The device whose switch failed, while the list still holds it.
  static std::optional<LockCardModel::OutputDevice> failedDevice(const LockCardModel& model);

  LockCardModel* model;
  Ink ink;
  SymbolSet symbols;
};

// One device of the picker's list.
class OutputRow final : public tk::StatefulView {
 public:
  OutputRow(LockCardModel& model, LockCardModel::OutputDevice device, Ink ink, std::function<void()> action,
            SymbolSet symbols = CardSymbol::isAvailable, tk::Key key = {})
      : tk::StatefulView(std::move(key)),
        model(&model),
        device(std::move(device)),
        ink(ink),
        action(std::move(action)),
        symbols(std::move(symbols)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  // How a row stands in the present switch.
  struct Look {
    bool connecting{false};  // this device is being switched to
    bool busy{false};        // some device is: every row is disabled
    bool checkmark{false};
    double checkmarkOpacity{1};
    bool operator==(const Look&) const = default;
  };
  static Look lookOf(const LockCardModel::SwitchState& state, const LockCardModel::OutputDevice& device);
  // The row's accessibility label.
  static QString labelOf(const LockCardModel::OutputDevice& device);

  LockCardModel* model;
  LockCardModel::OutputDevice device;
  Ink ink;
  std::function<void()> action;
  SymbolSet symbols;
};

}  // namespace runner
