/*
 * Finds an icon image, or a kind name such as the MIME database's comment, for a file, an
 * extension or the file manager. Each icon request first settles on a MIME type or fixed theme
 * names, then falls from the icon theme to the widget style's icon, and last to a shape painted
 * here when rendering gives a null image. Kind names come from the MIME database alone and need no
 * icon or style. No state is kept between calls.
 */
#include "platform/windows/workspace_icons.h"

#include <QApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <system_error>

namespace platform::workspace_icons {

namespace {

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Qt's built-in icons come with its widget style, which exists only under a
// QApplication.
QIcon styleIcon(QStyle::StandardPixmap which) {
  // The cast also fails for a null or GUI-only application. The empty icon then counts as "no
  // fallback" in the theme lookups.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return {};
  return QApplication::style()->standardIcon(which);
}

// A plain sheet (or folder) of our own, for a session without theme or style.
QImage drawnIcon(bool folder, int pixels) {
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // All measures are fractions of the side, so the shape scales: at 64 pixels the outline is 2
  // pixels wide.
  const double s = pixels;
  painter.setPen(QPen(QColor(0x5A, 0x6B, 0x80), s / 32));
  painter.setBrush(folder ? QColor(0x8C, 0xB8, 0xF0) : QColor(0xF4, 0xF6, 0xF8));
  if (folder) {
    painter.drawRoundedRect(QRectF(s * 0.08, s * 0.22, s * 0.84, s * 0.62), s * 0.06, s * 0.06);
  } else {
    painter.drawRoundedRect(QRectF(s * 0.2, s * 0.08, s * 0.6, s * 0.84), s * 0.05, s * 0.05);
  }
  return image;
}

// A null image is the sign for the callers to draw their own icon. QIcon may give a pixmap smaller
// than asked for.
QImage render(const QIcon& icon, int pixels) {
  if (icon.isNull() || pixels <= 0) return {};
  return icon.pixmap(QSize(pixels, pixels)).toImage();
}

QImage themed(const QMimeType& type, bool folder, int pixels) {
  const QIcon fallback = styleIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  // The exact type's icon name wins over the generic one, and the style icon is used when the
  // theme has neither.
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
  QImage image = render(icon, pixels);
  return image.isNull() ? drawnIcon(folder, pixels) : image;
}

}  // namespace

QImage fileIcon(const std::filesystem::path& path, int pixels) {
  std::error_code error;
  // With the error code given, a path that is missing or can't be read counts as no folder instead
  // of throwing.
  const bool folder = std::filesystem::is_directory(path, error);
  return themed(QMimeDatabase().mimeTypeForFile(pathText(path)), folder, pixels);
}

QImage typeIcon(const QString& extension, int pixels) {
  // "pdf" becomes "file.pdf", and matching by extension alone keeps the database from opening a
  // file of that name.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                         QMimeDatabase::MatchExtension);
  return themed(type, false, pixels);
}

QImage fileManagerIcon(int pixels) {
  QImage image = render(QIcon::fromTheme(QStringLiteral("system-file-manager"),
                                         QIcon::fromTheme(QStringLiteral("folder"), styleIcon(QStyle::SP_DirHomeIcon))),
                        pixels);
  return image.isNull() ? drawnIcon(true, pixels) : image;
}

std::optional<std::string> kindDescription(const std::filesystem::path& path) {
  std::error_code error;
  // The link itself is checked, not its target, so a dangling symbolic link still gets a kind.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return std::nullopt;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(pathText(path));
  if (!type.isValid() || type.comment().isEmpty()) return std::nullopt;
  return type.comment().toStdString();
}

std::optional<std::string> kindDescriptionOfExtension(const QString& extension) {
  if (extension.isEmpty()) return std::nullopt;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                         QMimeDatabase::MatchExtension);
  // An unknown extension yields the database's default type, which is refused here;
  // kindDescription lets it through for an item that exists.
  if (!type.isValid() || type.isDefault() || type.comment().isEmpty()) return std::nullopt;
  return type.comment().toStdString();
}

}  // namespace platform::workspace_icons
