#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The program's named images: "<name>.png" in the first of its folders that
// holds one. By default the folders are the program's compiled-in resources
// (":/images") and "resources" beside the executable.
class ImageAssets final {
 public:
  ImageAssets();
  explicit ImageAssets(QStringList folders) : folders_(std::move(folders)) {}

  std::optional<QImage> imageNamed(const QString& name) const;

 private:
  QStringList folders_;
};

}  // namespace platform
