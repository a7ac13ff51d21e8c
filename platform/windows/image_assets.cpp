/*
 * Looks a name up as a PNG through an ordered list of folders, where the first image that loads
 * wins.
 */
#include "platform/windows/image_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

ImageAssets::ImageAssets() {
  folders_.push_back(QStringLiteral(":/images"));
  // The executable's folder is known only once the application object exists; an instance built
  // earlier searches the compiled-in images alone.
  if (QCoreApplication::instance() != nullptr) {
    folders_.push_back(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources")));
  }
}

std::optional<QImage> ImageAssets::imageNamed(const QString& name) const {
  // A name is a plain file name, never a path.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) return std::nullopt;
  for (const QString& folder : folders_) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!QFileInfo::exists(path)) continue;
    QImage image(path);
    // A file that exists but does not decode is passed over, and the next folder is tried.
    if (!image.isNull()) return image;
  }
  return std::nullopt;
}

}  // namespace platform
