#include "toolkit/views/icon.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>
#include <vector>

#include "toolkit/views/text.h"

namespace tk {

namespace {

struct FontFiles {
  const char* font;
  // Name → codepoint maps, tried in order; the first that yields names wins.
  // Material Icons lists them as a "codepoints" file in some versions of its
  // package and as a stylesheet map in others.
  std::vector<const char*> maps;
};

const FontFiles& filesOf(IconFont font) {
  static const FontFiles material{
      "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
      {"/usr/share/fonts/truetype/material-design-icons-iconfont/codepoints",
       "/usr/share/fonts-material-design-icons-iconfont/codepoints",
       "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"}};
  static const FontFiles outline{
      "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf",
      {"/usr/share/fonts-materialdesignicons-webfont/scss/_variables.scss"}};
  return font == IconFont::outline ? outline : material;
}

// One entry per line in any of the maps' forms: `name 1f4a9` (codepoints),
// `"name": 1f4a9,` (Material's stylesheet) or `"name-part": F4A9,` (the
// outline font's stylesheet, hyphenated names in upper-case hexadecimal).
QHash<QString, char32_t> loadCodepoints(IconFont font) {
  QHash<QString, char32_t> map;
  static const QRegularExpression plain(QStringLiteral("^([a-z0-9_]+) ([0-9a-f]+)$"));
  static const QRegularExpression scss(QStringLiteral("^\"([a-z0-9_-]+)\":\\s*([0-9A-Fa-f]+),?$"));
  for (const char* path : filesOf(font).maps) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      auto m = plain.match(line);
      if (!m.hasMatch()) m = scss.match(line);
      if (!m.hasMatch()) continue;
      bool ok = false;
      const uint code = m.captured(2).toUInt(&ok, 16);
      if (ok && code > 0 && code <= 0x10FFFF) map.insert(m.captured(1), static_cast<char32_t>(code));
    }
    if (!map.isEmpty()) break;
  }
  return map;
}

const QHash<QString, char32_t>& codepointsOf(IconFont font) {
  static const QHash<QString, char32_t> material = loadCodepoints(IconFont::material);
  static const QHash<QString, char32_t> outline = loadCodepoints(IconFont::outline);
  return font == IconFont::outline ? outline : material;
}

QString loadFamily(IconFont font) {
  const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(filesOf(font).font));
  if (id < 0) return QString();
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

QString glyphText(char32_t code) {
  const char32_t glyph[] = {code};
  return QString::fromUcs4(glyph, 1);
}

// A glyph that cannot be drawn is worth one line on the log, not one per frame.
void reportMissing(IconFont font, const QString& name) {
  static QSet<QString> reported;
  const QString key = (font == IconFont::outline ? QStringLiteral("outline:") : QStringLiteral("material:")) + name;
  if (reported.contains(key)) return;
  reported.insert(key);
  qWarning("Icon: no glyph \"%s\" in the %s icon font", qPrintable(name),
           font == IconFont::outline ? "outline" : "Material");
}

}  // namespace

std::optional<char32_t> iconCodepoint(IconFont font, const QString& name) {
  const auto& codepoints = codepointsOf(font);
  auto it = codepoints.constFind(name);
  if (it == codepoints.constEnd()) return std::nullopt;
  return *it;
}

QString iconFontFamily(IconFont font) {
  static const QString material = loadFamily(IconFont::material);
  static const QString outline = loadFamily(IconFont::outline);
  return font == IconFont::outline ? outline : material;
}

bool iconGlyphExists(IconFont font, const QString& name) {
  const auto code = iconCodepoint(font, name);
  const QString family = iconFontFamily(font);
  if (!code || family.isEmpty()) return false;
  return QFontMetricsF(TextStyle{.family = family}.font()).inFontUcs4(*code);
}

std::optional<char32_t> materialIconCodepoint(const QString& name) { return iconCodepoint(IconFont::material, name); }
QString materialIconFamily() { return iconFontFamily(IconFont::material); }

namespace {
// An icon's glyph shaped once and placed as drawText() centres it in its
// square: shaping it at every paint costs more than drawing it.
struct CenteredGlyph {
  QString text;
  QFont font;
  QSizeF box;
  double dpi{0};
  double ratio{0};
  QList<QGlyphRun> runs;
  QPointF topLeft;  // where the layout's top-left goes within the box
  bool clipped{false};

  bool matches(const QString& t, const QFont& f, QSizeF b, const QPaintDevice* device) const {
    return t == text && f == font && b == box && dpi == (device ? device->logicalDpiY() : 0) &&
           ratio == (device ? device->devicePixelRatioF() : 0);
  }

  CenteredGlyph(QString t, QFont f, QSizeF b, const QPaintDevice* device)
      : text(std::move(t)), font(std::move(f)), box(b) {
    dpi = device ? device->logicalDpiY() : 0;
    ratio = device ? device->devicePixelRatioF() : 0;
    ShapedLine line = shapeLine(text, font, device);
    runs = std::move(line.runs);
    // One line, centred as drawText(rect, Qt::AlignCenter) does: by its
    // advance across and by its ascent and descent (no leading) down.
    const double height = line.ascent + line.descent;
    topLeft = QPointF((box.width() - line.advance) / 2, (box.height() - height) / 2);
    // Ink whose line is larger than the square is cut at the square.
    const QRectF inked((box.width() - line.naturalWidth) / 2, (box.height() - height) / 2, line.naturalWidth, height);
    clipped = !QRectF(QPointF(0, 0), box).contains(inked);
  }
};

class RenderIcon final : public RenderBox {
 public:
  IconFont font{IconFont::material};
  QString name;
  double side{24};
  QColor color;

  void paint(QPainter& painter) const override {
    const auto code = iconCodepoint(font, name);
    const QString family = iconFontFamily(font);
    if (!code || family.isEmpty()) {
      reportMissing(font, name);
      return;
    }
    if (color.alpha() == 0) return;
    const QString text = glyphText(*code);
    const QFont face = TextStyle{.family = family, .size = side, .color = color}.font();
    if (!glyph_ || !glyph_->matches(text, face, size(), painter.device()))
      glyph_.emplace(text, face, size(), painter.device());
    painter.save();
    painter.setPen(color);
    if (glyph_->clipped) painter.setClipRect(bounds(), Qt::IntersectClip);
    for (const QGlyphRun& run : glyph_->runs) painter.drawGlyphRun(glyph_->topLeft, run);
    painter.restore();
  }

 protected:
  QSizeF performLayout(const BoxConstraints& c) override { return c.constrain({side, side}); }

 private:
  mutable std::optional<CenteredGlyph> glyph_;
};
}  // namespace

std::unique_ptr<RenderBox> Icon::createRenderBox() const { return std::make_unique<RenderIcon>(); }
void Icon::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderIcon&>(box);
  b.font = font;
  b.name = name;
  b.side = size;
  b.color = color;
}
bool Icon::changesPaint(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const Icon&>(oldView);
  return old.font != font || old.name != name || old.size != size || old.color != color;
}
bool Icon::changesLayout(const RenderObjectView& oldView) const {
  return static_cast<const Icon&>(oldView).size != size;
}

}  // namespace tk
