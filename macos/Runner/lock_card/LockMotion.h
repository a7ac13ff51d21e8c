#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "macos/Runner/lock_card/LockCardView.h"
#include "toolkit/foundation/change_notifier.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/spring.h"
#include "toolkit/views/geometry.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/view.h"

namespace runner {

// The palette a card control draws with: dark for a dark appearance.
struct Ink {
  bool dark{false};
  // `darkColor` in the dark appearance, `lightColor` in the light one.
  QColor pick(QColor darkColor, QColor lightColor) const { return dark ? darkColor : lightColor; }
  bool operator==(const Ink&) const = default;
};

// White or black at `opacity`, the card's usual way of naming a colour.
QColor whiteAt(double opacity);
QColor blackAt(double opacity);
// Opaque sRGB grey of `level` (0 black, 1 white).
QColor greyLevel(double level);

// The motion vocabulary of the card: its springs, its ease-out curve and the
// parts that enter one after another.
struct LockMotion final {
  enum class Slot { artwork, text, progress, controls, wave };

  static const tk::Spring& trackSlide();
  static const tk::Spring& glyphPop();
  static const tk::Spring& buttonRelease();
  static const tk::Spring& reflow();
  // The card's ease-out: control points (0.16, 1) and (0.3, 1).
  static const tk::CurvePtr& easeOut();
};

// How long an animation of the card runs, after which delay and on which curve.
struct CardTiming {
  tk::Duration duration{0};
  tk::Duration delay{0};
  tk::CurvePtr curve;
};

// Seconds as a duration of the scheduler.
tk::Duration seconds(double value);
// A spring as a curve over its settling time.
CardTiming springTiming(const tk::Spring& spring, tk::Duration delay = tk::Duration(0));
// The card's ease-out over `duration` seconds.
CardTiming easeOutTiming(double duration, double delay = 0);

// The timing of one part's entrance, by the kind of appearance and the part;
// under reduced motion every part only fades in, at once.
CardTiming enterTiming(LockCardModel::AppearKind kind, LockMotion::Slot slot, bool reduceMotion);
// The timing of every part's exit: slow when the card leaves gently.
CardTiming exitTiming(bool gentle);

// Makes one part of the card appear and disappear with the card: it fades,
// scales about `anchor` from `scale` and drops by `rise` while not presented,
// and keeps its layout place either way. Enters and exits animate with the
// timings above; under reduced motion only the opacity changes.
class Entrance final : public tk::StatefulView {
 public:
  struct Props {
    bool presented{false};
    LockCardModel::AppearKind kind{LockCardModel::AppearKind::freshLock};
    bool gentle{false};
    LockMotion::Slot slot{LockMotion::Slot::artwork};
    double rise{0};
    double scale{1};
    tk::Alignment anchor{tk::Alignment::center()};
  };
  Entrance(Props props, tk::ViewPtr child) : props(props), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  // The entrance of `model`'s card for the part `slot`.
  static Props of(const LockCardModel& model, LockMotion::Slot slot, double rise, double scale,
                  tk::Alignment anchor = tk::Alignment::center());

  Props props;
  tk::ViewPtr child;
};

// The stops of a single line's fade, at shares of `width`: none when the text
// fits (nothing fades), else opaque at 0 and at `fadeFrom` / `width` and
// transparent at 1.
std::optional<std::vector<double>> fadeStops(double textWidth, double width, double fadeFrom);

// A single line of text of fixed width, never wrapped nor ellipsised: a text
// longer than `width` is cut at the right edge and fades out from
// `fadeFrom`. Its width is measured after layout, so a new line's first
// frame draws without the fade. It is `width` wide and `size` + 4 high.
class FadingText final : public tk::StatefulView {
 public:
  struct Props {
    QString text;
    double size{13};
    int weight{400};
    double kerning{0};
    QColor color;
    double width{0};
    double fadeFrom{0};
  };
  explicit FadingText(Props props, tk::Key key = {}) : tk::StatefulView(std::move(key)), props(std::move(props)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  Props props;
};

// Fades `child` along a horizontal gradient, opaque at every stop but the
// last, which is transparent.
tk::ViewPtr fadeMask(const std::vector<double>& stops, tk::ViewPtr child);

// `child` with its top-left corner at (`left`, `top`) of a Stack, at its own
// size unless given one.
tk::ViewPtr placeAt(double left, double top, tk::ViewPtr child, std::optional<double> width = std::nullopt,
                    std::optional<double> height = std::nullopt);

// Listens to some of the model's published fields while a card control's
// state lives, and rebuilds the state on each announcement.
class ModelWatch final {
 public:
  ModelWatch() = default;
  ModelWatch(const ModelWatch&) = delete;
  ModelWatch& operator=(const ModelWatch&) = delete;
  ~ModelWatch() { stop(); }

  void start(std::vector<tk::Listenable*> sources, std::function<void()> onChange);
  void stop();

 private:
  std::unique_ptr<tk::MergedListenable> merged_;
  tk::ListenerId id_{0};
};

}  // namespace runner
