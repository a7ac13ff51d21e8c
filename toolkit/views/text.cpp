/*
 * Turns strings into positioned lines and paints them from glyphs that are shaped once and kept.
 * layoutText breaks a string into lines, each with a width and a baseline; RenderText stores them
 * with the inputs they came from, and its paint draws each line through ShapedRuns or, for tabular
 * digits, TabularFigures. Layout has to run before paint, and both start from TextStyle::font(),
 * so that measured and painted widths agree. A change of digits alone can skip the line breaking.
 */
#include "toolkit/views/text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextLayout>
#include <cmath>
#include <optional>

namespace tk {

namespace {
// Qt sizes fonts in points, converted at the screen's logical resolution;
// sizes here are logical pixels.
double pointsPerPixel() {
  // Without a screen or a positive resolution this assumes 96 dpi, where a pixel is 0.75 points:
  // size 14 becomes 10.5 points.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  return 72.0 / (dpi > 0 ? dpi : 96.0);
}
}  // namespace

QString defaultFontFamily() {
  // Looked up at the first call and kept for the process, so a font installed later is not
  // noticed.
  static const QString family = [] {
    if (QFontDatabase::families().contains(QStringLiteral("Inter"))) return QStringLiteral("Inter");
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return family;
}

QFont TextStyle::font() const {
  QFont f(family.isEmpty() ? defaultFontFamily() : family);
  // Qt rejects point sizes of zero or less, so the size is held at 0.1 pixels or more.
  f.setPointSizeF(std::max(0.1, size) * pointsPerPixel());
  f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
  f.setItalic(italic);
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);  // the same widths at every device pixel ratio
  return f;
}

ShapedLine shapeLine(const QString& text, const QFont& font, const QPaintDevice* device) {
  auto* paintDevice = const_cast<QPaintDevice*>(device);
  QTextLayout layout(text, device ? QFont(font, paintDevice) : font, paintDevice);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // A width far beyond any real line keeps the text from wrapping.
  if (line.isValid()) line.setLineWidth(1e7);
  layout.endLayout();
  if (!line.isValid()) return {};
  return {layout.glyphRuns(), line.ascent(), line.descent(), line.horizontalAdvance(), line.naturalTextWidth()};
}

struct ShapedRuns::Shaped {
  QList<QGlyphRun> runs;
  double ascent{0};
};

// The returned reference stays good only until the next call, which may clear the cache; draw()
// uses it at once.
const ShapedRuns::Shaped& ShapedRuns::shaped(const QString& text, QPaintDevice* device) {
  const double dpi = device ? device->logicalDpiY() : 0;
  const double ratio = device ? device->devicePixelRatioF() : 0;
  // Glyphs shaped for one resolution do not fit another, so a change of device values drops them
  // all. Two devices painted in turn with different values would shape anew each time.
  if (dpi != dpi_ || ratio != ratio_) {
    cache_.clear();
    dpi_ = dpi;
    ratio_ = ratio;
  }
  if (auto it = cache_.constFind(text); it != cache_.constEnd()) return **it;
  // The whole cache goes at the limit, not the oldest entry: no order of use is tracked, and the
  // strings still in use come back at their next draw.
  if (cache_.size() >= kMaxStrings) cache_.clear();
  ShapedLine line = shapeLine(text, font_, device);
  auto entry = std::make_shared<Shaped>(Shaped{std::move(line.runs), line.ascent});
  return **cache_.insert(text, std::move(entry));
}

void ShapedRuns::draw(QPainter& painter, QPointF origin, const QString& text) {
  if (text.isEmpty()) return;
  const Shaped& entry = shaped(text, painter.device());
  // The glyph positions count from the line's top-left, while callers give the baseline, so the
  // ascent is taken off.
  const QPointF topLeft = origin - QPointF(0, entry.ascent);
  for (const QGlyphRun& run : entry.runs) painter.drawGlyphRun(topLeft, run);
}

TabularFigures::TabularFigures(const QFont& font) : font_(font), metrics_(font) {
  for (int d = 0; d < 10; ++d) {
    digitAdvance_[d] = metrics_.horizontalAdvance(QChar(u'0' + d));
    cell_ = std::max(cell_, digitAdvance_[d]);
  }
}

// Measures each run between digits once. The font never changes within an object, so the text
// alone is a sufficient key.
double TabularFigures::runAdvance(const QString& run) const {
  if (auto it = runAdvances_.constFind(run); it != runAdvances_.constEnd()) return *it;
  if (runAdvances_.size() >= ShapedRuns::kMaxStrings) runAdvances_.clear();
  return *runAdvances_.insert(run, metrics_.horizontalAdvance(run));
}

// The one place that positions characters, shared by advance() and draw() so that both agree;
// returns the total width. With cells of 8, a "1" of 6 and a colon of 3, "1:05" puts the "1" at 1,
// the colon at 8 and the next cells at 11 and 19, and returns 27.
template <typename Visit>
double TabularFigures::walk(const QString& text, Visit&& visit) const {
  double x = 0;
  qsizetype runStart = 0;
  const auto flushRun = [&](qsizetype end) {
    // Neighbouring digits, or a digit at either end of the text, leave an empty run, which is
    // neither visited nor measured.
    if (end <= runStart) return;
    const QString run = text.mid(runStart, end - runStart);
    visit(run, x, false);
    x += runAdvance(run);
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') continue;
    flushRun(i);
    visit(QString(text[i]), x + (cell_ - digitAdvance_[c - u'0']) / 2, true);
    x += cell_;
    runStart = i + 1;
  }
  flushRun(text.size());
  return x;
}

double TabularFigures::advance(const QString& text) const {
  return walk(text, [](const QString&, double, bool) {});
}

void TabularFigures::draw(QPainter& painter, QPointF origin, const QString& text) const {
  // Made at the first draw, so an object that only measures, as in layoutText, keeps no glyphs.
  if (!shaped_) shaped_ = std::make_shared<ShapedRuns>(font_);
  walk(text, [&](const QString& part, double x, bool) { shaped_->draw(painter, origin + QPointF(x, 0), part); });
}

namespace {
// Line breaking sees each digit as wide as its cell: the extra room rides on
// the digit's letter spacing.
QList<QTextLayout::FormatRange> tabularCells(const QString& text, const TextStyle& style, const TabularFigures& cells,
                                             const QFontMetricsF& metrics) {
  QList<QTextLayout::FormatRange> formats;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c < u'0' || c > u'9') continue;
    QTextCharFormat format;
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // This spacing takes the place of the font's own, so the style's spacing is added back. With
    // cells of 8, a digit of 6 and no style spacing, the digit gets 2 extra.
    format.setFontLetterSpacing(style.letterSpacing + cells.cellWidth() - metrics.horizontalAdvance(c));
    formats.append({static_cast<int>(i), 1, format});
  }
  return formats;
}
}  // namespace

// Works in three passes: break the text into lines, shorten the last kept line if an ellipsis is
// wanted, then set the final widths, tops and baselines. maxLines of 0 keeps every line, and an
// infinite maxWidth breaks only at line breaks.
TextLines layoutText(const QString& source, const TextStyle& style, double maxWidth, int maxLines, bool ellipsis) {
  TextLines out;
  QString text = source;
  // QTextLayout breaks at the line separator, not at a newline. The swap is one character for one,
  // so positions stay the same.
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  const QFont font = style.font();
  const QFontMetricsF metrics(font);
  const double lineHeight = style.height > 0 ? style.height * style.size : metrics.height();
  // Room beyond the font's own height is split evenly above and below: a line height of 20 with a
  // font height of 16 and an ascent of 12 puts the baseline at 14. A line height below the font's
  // makes the first term negative and moves the glyphs up.
  const double ascentOffset = (lineHeight - metrics.height()) / 2 + metrics.ascent();
  const double width = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) : 1e7;

  std::optional<TabularFigures> cells;
  if (style.tabularFigures) cells.emplace(font);

  QTextLayout layout(text, font);
  if (cells) layout.setFormats(tabularCells(text, style, *cells, metrics));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // One line more than allowed is created, because only its existence shows that text is left
    // over. It is not kept.
    if (maxLines > 0 && static_cast<int>(out.lines.size()) == maxLines) {
      out.truncated = true;
      break;
    }
    const QString part = text.mid(line.textStart(), line.textLength());
    out.lines.push_back({part, line.naturalTextWidth(), 0, 0});
    // Remember where the last kept line starts, for the ellipsis.
    out.lines.back().top = line.textStart();
  }
  layout.endLayout();

  if (ellipsis && !out.lines.empty()) {
    TextLines::Line& last = out.lines.back();
    // top still holds a text index here, not a position; the last loop overwrites it. The rest
    // reaches to the end of the text, so the elided line can take in words that had wrapped to the
    // next line.
    QString rest = text.mid(static_cast<int>(last.top)).trimmed();
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    // The small tolerance keeps rounding from cutting a line that just fits.
    const bool overflows = out.truncated || metrics.horizontalAdvance(last.text.trimmed()) > width + 0.01;
    if (overflows) {
      QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
      // For "ab\ncd" held to one line, the rest "ab cd" may fit the width and come back whole, so
      // the mark goes after "ab" instead.
      if (!elided.endsWith(QChar(0x2026))) {
        // The rest was cut at a line break: mark the cut on the kept line.
        elided = metrics.elidedText(last.text.trimmed() + QChar(0x2026), Qt::ElideRight, width);
      }
      last.text = elided;
      last.width = metrics.horizontalAdvance(elided);
      out.truncated = true;
    }
  }

  double y = 0;
  double widest = 0;
  for (auto& line : out.lines) {
    // The separator that ended the line is part of its text and must not be measured or painted.
    line.text = line.text.endsWith(QChar::LineSeparator) ? line.text.chopped(1) : line.text;
    while (line.text.endsWith(QLatin1Char('\n'))) line.text.chop(1);
    if (cells) {
      // Trailing spaces at a break take no room, as in the line's natural width.
      qsizetype end = line.text.size();
      while (end > 0 && line.text[end - 1].isSpace()) --end;
      line.width = cells->advance(line.text.left(end));
    }
    line.top = y;
    line.baseline = y + ascentOffset;
    // A line wider than the limit counts only up to the limit.
    widest = std::max(widest, std::min(line.width, width));
    y += lineHeight;
  }
  // Rounded up to a hundredth, so the box is not narrower than its line: 40.123 becomes 40.13. The
  // height is the line count times the line height.
  out.size = QSizeF(std::ceil(widest * 100) / 100, y);
  return out;
}

QSizeF measureText(const QString& text, const TextStyle& style, double maxWidth, int maxLines, bool ellipsis) {
  return layoutText(text, style, maxWidth, maxLines, ellipsis).size;
}

namespace {
// Keeps the result of the last layout between frames. After a layout exactly one of cells_ and
// shaped_ is set, and paint relies on that; before the first one lines_ is empty and paint returns
// early.
class RenderText final : public RenderBox {
 public:
  QString text;
  TextStyle style;
  int maxLines{0};
  bool ellipsis{false};
  TextAlign align{TextAlign::left};

  bool clipsSingleLine{false};

  void paint(QPainter& painter) const override {
    if (lines_.lines.empty() || style.color.alpha() == 0) return;
    painter.save();
    // Clips only when the line is too wide. Intersecting keeps the clip already set around this
    // box, which a plain setClipRect would replace.
    if (clipsSingleLine && lines_.size.width() > size().width()) painter.setClipRect(bounds(), Qt::IntersectClip);
    painter.setPen(style.color);
    for (const auto& line : lines_.lines) {
      double x = 0;
      // A line wider than its box gets a negative x: a line of 140 centred in 100 starts at -20
      // and loses 20 at each end.
      if (align == TextAlign::center) x = (size().width() - line.width) / 2;
      if (align == TextAlign::right) x = size().width() - line.width;
      if (cells_) {
        cells_->draw(painter, QPointF(x, line.baseline), line.text);
      } else {
        shaped_->draw(painter, QPointF(x, line.baseline), line.text);
      }
    }
    painter.restore();
  }
  bool describeSemantics(std::vector<SemanticsNode>& out, const QTransform& toRoot) const override {
    // Reports the full text, also when the painted lines were shortened.
    if (!text.isEmpty()) out.push_back({text, {}, false, true, toRoot.mapRect(bounds())});
    return true;
  }

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    // Shaping dominates a frame of text that ticks: lines laid out for the
    // same text, style and width are kept.
    LayoutInputs inputs{text, style, maxLines, ellipsis, clipsSingleLine, clipsSingleLine ? kInfinity : c.maxWidth};
    // A clipped single line records an infinite width, so resizing its box does not lay it out
    // again.
    if (!laidOut_ || !(*laidOut_ == inputs)) {
      if (!laidOut_ || !sameFont(laidOut_->style, style)) shapeFor(style);
      // laidOut_ must still hold the previous inputs here, as onlyDigitsMoved() compares against
      // them; it is replaced only afterwards.
      if (!onlyDigitsMoved(inputs)) layLines(c);
      laidOut_ = std::move(inputs);
    }
    // Aligned text fills the width it may take, as a paragraph does.
    QSizeF size = lines_.size;
    // Without a bounded width there is nothing to align within, and the text keeps its own width.
    if (align != TextAlign::left && c.hasBoundedWidth()) size.setWidth(c.maxWidth);
    return size;
  }

 private:
  struct LayoutInputs {
    QString text;
    TextStyle style;
    int maxLines;
    bool ellipsis;
    bool clipsSingleLine;
    double maxWidth;
    bool operator==(const LayoutInputs&) const = default;
  };

  void layLines(const BoxConstraints& c) {
    if (clipsSingleLine) {
      QString line = text;
      for (QChar& ch : line) {
        if (ch == u'\n' || ch == u'\r' || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator) ch = u' ';
      }
      lines_ = layoutText(line, style, kInfinity, 1, false);
    } else {
      lines_ = layoutText(text, style, c.maxWidth, maxLines, ellipsis);
    }
  }

  // The first style is taken by value so that its colour can be overwritten: the pen sets the
  // colour at paint time, and glyphs do not depend on it.
  static bool sameFont(TextStyle a, const TextStyle& b) {
    a.color = b.color;
    return a == b;
  }

  // The glyphs are kept while the font stays: a text that changes shapes
  // only its new strings, and ticking digits none.
  void shapeFor(const TextStyle& next) {
    const QFont font = next.font();
    cells_.reset();
    shaped_.reset();
    if (next.tabularFigures) {
      cells_.emplace(font);
    } else {
      shaped_ = std::make_unique<ShapedRuns>(font);
    }
  }

  // A running figure ("00:13.03" after "00:12.97") changes only digits, each
  // in a cell of one width: one whole line that fits with room to spare
  // keeps its place and width, and takes the new digits without being laid
  // out again. The room covers kerning, which line breaking sees and cells
  // do not.
  bool onlyDigitsMoved(const LayoutInputs& next) {
    if (!laidOut_ || !next.style.tabularFigures) return false;
    const LayoutInputs& last = *laidOut_;
    if (!(last.style == next.style) || last.maxLines != next.maxLines || last.ellipsis != next.ellipsis ||
        last.clipsSingleLine != next.clipsSingleLine || last.maxWidth != next.maxWidth)
      return false;
    // One kept line equal to the whole text shows that nothing was cut, trimmed or replaced, so
    // the new text can take its place character by character.
    if (lines_.truncated || lines_.lines.size() != 1 || lines_.lines.front().text != last.text) return false;
    if (next.text.size() != last.text.size()) return false;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (qsizetype i = 0; i < next.text.size(); ++i) {
      if (next.text[i] != last.text[i] && !(isDigit(next.text[i]) && isDigit(last.text[i]))) return false;
    }
    // The room is a quarter of the font size. At size 14 that is 3.5: a line of 60 is kept within
    // 64 but laid out again within 63.
    if (std::isfinite(next.maxWidth) && lines_.size.width() + next.style.size / 4 >= next.maxWidth) return false;
    // Only the text changes; width and baseline still hold because each digit fills a cell of the
    // same width.
    lines_.lines.front().text = next.text;
    return true;
  }

  std::optional<LayoutInputs> laidOut_;
  TextLines lines_;
  std::optional<TabularFigures> cells_;
  std::unique_ptr<ShapedRuns> shaped_;
};
}  // namespace

std::unique_ptr<RenderBox> Text::createRenderBox() const { return std::make_unique<RenderText>(); }
void Text::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderText&>(box);
  b.text = text;
  b.style = style;
  b.maxLines = maxLines;
  b.ellipsis = ellipsis;
  b.align = align;
  b.clipsSingleLine = clipsSingleLine;
}
bool Text::changesPaint(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const Text&>(oldView);
  return old.text != text || !(old.style == style) || old.maxLines != maxLines || old.ellipsis != ellipsis ||
         old.align != align || old.clipsSingleLine != clipsSingleLine;
}
bool Text::changesLayout(const RenderObjectView& oldView) const {
  // The colour only paints.
  const auto& old = static_cast<const Text&>(oldView);
  TextStyle oldStyle = old.style;
  oldStyle.color = style.color;
  return old.text != text || !(oldStyle == style) || old.maxLines != maxLines || old.ellipsis != ellipsis ||
         old.align != align || old.clipsSingleLine != clipsSingleLine;
}

}  // namespace tk
