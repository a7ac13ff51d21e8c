#include "toolkit/views/icon.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include "toolkit/views/text.h"

namespace tk {

namespace {
constexpr const char* kFontDir = "/usr/share/fonts/truetype/material-design-icons-iconfont/";
constexpr const char* kFontFile = "MaterialIcons-Regular.ttf";
// The package lists name → codepoint as a "codepoints" file in some
// versions and as a stylesheet map in others; either is read.
const char* const kCodepointFiles[] = {
    "/usr/share/fonts/truetype/material-design-icons-iconfont/codepoints",
    "/usr/share/fonts-material-design-icons-iconfont/codepoints",
    "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss",
};

QHash<QString, char32_t> loadCodepoints() {
  QHash<QString, char32_t> map;
  static const QRegularExpression plain(QStringLiteral("^([a-z0-9_]+) ([0-9a-f]+)$"));
  static const QRegularExpression scss(QStringLiteral("^\\s*\"([a-z0-9_]+)\":\\s*([0-9a-f]+),?$"));
  for (const char* path : kCodepointFiles) {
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
}  // namespace

std::optional<char32_t> materialIconCodepoint(const QString& name) {
  static const QHash<QString, char32_t> codepoints = loadCodepoints();
  auto it = codepoints.constFind(name);
  if (it == codepoints.constEnd()) return std::nullopt;
  return *it;
}

QString materialIconFamily() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontDir) + QString::fromLatin1(kFontFile));
    if (id < 0) return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

namespace {
class RenderIcon final : public RenderBox {
 public:
  QString name;
  double side{24};
  QColor color;

  void paint(QPainter& painter) const override {
    const auto code = materialIconCodepoint(name);
    const QString family = materialIconFamily();
    if (!code || family.isEmpty() || color.alpha() == 0) return;
    TextStyle style{.family = family, .size = side, .color = color};
    painter.save();
    painter.setFont(style.font());
    painter.setPen(color);
    const char32_t glyph[] = {*code};
    painter.drawText(QRectF(QPointF(0, 0), size()), Qt::AlignCenter, QString::fromUcs4(glyph, 1));
    painter.restore();
  }

 protected:
  QSizeF performLayout(const BoxConstraints& c) override { return c.constrain({side, side}); }
};
}  // namespace

std::unique_ptr<RenderBox> Icon::createRenderBox() const { return std::make_unique<RenderIcon>(); }
void Icon::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderIcon&>(box);
  b.name = name;
  b.side = size;
  b.color = color;
}

}  // namespace tk
