#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <memory>
#include <vector>

#include "toolkit/views/element.h"

namespace tk {

// How a run of text looks. Sizes are logical pixels; weight is numeric
// (400 regular, 500 medium, 600 semi-bold, 700 bold).
struct TextStyle {
  QString family;  // empty: the UI face ("Inter" when installed, else the default sans)
  double size{14};
  int weight{400};
  QColor color{Qt::black};
  double letterSpacing{0};  // extra logical pixels between letters
  double height{0};         // line height as a multiple of size; 0 keeps the font's own
  bool italic{false};
  // Digits laid in cells as wide as the widest digit, so a running figure
  // ("09:59", "10:00") keeps its width. The UI face's own digits differ in
  // width and Qt offers no font-feature switch, so the cells are the
  // toolkit's, alike in measuring and painting.
  bool tabularFigures{false};

  QFont font() const;
  bool operator==(const TextStyle&) const = default;
};

// The UI text face's family name.
QString defaultFontFamily();

enum class TextAlign { left, center, right };

// One line of `text` in `font`, shaped as a painter on `device` places it
// (the painter sizes its font for its device; so does the shaping): its
// glyph runs, drawn from the line's top-left, and its measures.
struct ShapedLine {
  QList<QGlyphRun> runs;
  double ascent{0};
  double descent{0};
  double advance{0};       // how far the pen moves
  double naturalWidth{0};  // how far the glyphs reach
};
ShapedLine shapeLine(const QString& text, const QFont& font, const QPaintDevice* device);

// Strings shaped once for one font and drawn from the kept glyphs: the
// pixels of QPainter::drawText(origin, text) without shaping again at every
// paint. Shapes again when the device's resolution or pixel ratio changes.
// Keeps a bounded number of strings. Not copyable.
class ShapedRuns final {
 public:
  explicit ShapedRuns(QFont font) : font_(std::move(font)) {}
  ShapedRuns(const ShapedRuns&) = delete;
  ShapedRuns& operator=(const ShapedRuns&) = delete;
  // Draws `text` from `origin` on its baseline with the painter's pen.
  void draw(QPainter& painter, QPointF origin, const QString& text);
  // Beyond this many strings the kept ones are dropped and shaped anew.
  static constexpr qsizetype kMaxStrings = 64;

 private:
  struct Shaped;
  const Shaped& shaped(const QString& text, QPaintDevice* device);

  QFont font_;
  double dpi_{0};
  double ratio_{0};
  QHash<QString, std::shared_ptr<const Shaped>> cache_;
};

// Measures and draws digits in equal cells (TextStyle::tabularFigures):
// each digit centred in a cell as wide as the font's widest digit, every
// other character as the font sets it. A figure that ticks changes only
// digits: each digit and each run between them is measured and shaped once.
class TabularFigures final {
 public:
  explicit TabularFigures(const QFont& font);
  double advance(const QString& text) const;
  // Draws `text` from `origin` on its baseline with the painter's pen.
  void draw(QPainter& painter, QPointF origin, const QString& text) const;
  double cellWidth() const { return cell_; }

 private:
  // Calls `visit(run, x, isDigit)` for each digit and each run between digits.
  template <typename Visit>
  double walk(const QString& text, Visit&& visit) const;
  double runAdvance(const QString& run) const;

  QFont font_;
  QFontMetricsF metrics_;
  double cell_{0};
  double digitAdvance_[10]{};
  mutable QHash<QString, double> runAdvances_;
  mutable std::shared_ptr<ShapedRuns> shaped_;
};

// Text laid out into lines: wraps at word boundaries (breaking overlong words)
// within the width, keeps at most maxLines (0: all), and with `ellipsis`
// ends the last kept line in "…" when text was cut.
struct TextLines {
  struct Line {
    QString text;
    double width{0};
    double top{0};
    double baseline{0};  // from the top of the block
  };
  std::vector<Line> lines;
  QSizeF size;
  bool truncated{false};
};
TextLines layoutText(const QString& text, const TextStyle& style, double maxWidth, int maxLines = 0,
                     bool ellipsis = false);
// The size `text` takes with these settings.
QSizeF measureText(const QString& text, const TextStyle& style, double maxWidth = kInfinity, int maxLines = 0,
                   bool ellipsis = false);

// A paragraph of text in one style. Its semantics label is the text.
class Text final : public RenderObjectView {
 public:
  Text(QString text, TextStyle style = {}, int maxLines = 0, bool ellipsis = false, TextAlign align = TextAlign::left)
      : text(std::move(text)), style(std::move(style)), maxLines(maxLines), ellipsis(ellipsis), align(align) {}
  // One line at its natural width, never wrapped, broken or shortened (line
  // breaks count as spaces): the box takes what its parent allows and the
  // line is clipped at its edges, placed by `align`.
  static std::shared_ptr<Text> singleLine(QString text, TextStyle style = {}, TextAlign align = TextAlign::left,
                                          Key key = {}) {
    auto view = std::make_shared<Text>(std::move(text), std::move(style), 1, false, align);
    view->clipsSingleLine = true;
    view->setKey(std::move(key));
    return view;
  }
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView& oldView) const override;

  QString text;
  TextStyle style;
  int maxLines{0};
  bool ellipsis{false};
  TextAlign align{TextAlign::left};
  bool clipsSingleLine{false};  // see singleLine()
};

}  // namespace tk
