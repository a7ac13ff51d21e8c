#pragma once

#include <QColor>
#include <QFont>
#include <QString>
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

  QFont font() const;
  bool operator==(const TextStyle&) const = default;
};

// The UI text face's family name.
QString defaultFontFamily();

enum class TextAlign { left, center, right };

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
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;

  QString text;
  TextStyle style;
  int maxLines{0};
  bool ellipsis{false};
  TextAlign align{TextAlign::left};
};

}  // namespace tk
