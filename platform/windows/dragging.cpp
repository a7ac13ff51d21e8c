/*
 * Translates what a drag carries into the host's type names, and file names between URLs, byte
 * paths and display text. A window matches the resulting type list against the types it registered
 * before its destination hears of the drag. The two URL functions work on raw bytes, so a name
 * that is not valid UTF-8 survives the trip.
 */
#include "platform/windows/dragging.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

QStringList pasteboardTypesOf(const QMimeData& data) {
  QStringList types;
  const auto add = [&types](const QString& type) {
    if (!types.contains(type)) types.push_back(type);
  };
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) add(kFileUrlType);
  }
  for (const QString& format : data.formats()) {
    // Local files were added from the URLs above, so a list holding only web links adds no type
    // here.
    if (format == QLatin1String("text/uri-list")) continue;
    if (format == QLatin1String("text/rtf") || format == QLatin1String("application/rtf")) {
      add(kRtfType);
    } else if (format == QLatin1String("text/html")) {
      add(kHtmlType);
    } else if (format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;"))) {
      add(kStringType);
    } else if (format.startsWith(QLatin1String("image/")) || format == QLatin1String("application/x-qt-image")) {
      add(kImageType);
    } else {
      add(format);
    }
  }
  return types;
}

std::optional<std::filesystem::path> localFilePath(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and decoding then yields
  // raw bytes: "%FF" becomes the single byte 0xFF.
  QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  // A file on another host is named as toLocalFile() names it.
  if (const QString host = url.host(); !host.isEmpty() && host != QLatin1String("localhost")) {
    bytes.prepend(QByteArray("//") + host.toUtf8());
  }
  if (bytes.isEmpty()) return std::nullopt;
  return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QUrl localFileUrl(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  // Slashes stay as separators, while a literal "%" becomes "%25" and so decodes back to itself.
  const QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
  return QUrl::fromEncoded(QByteArray("file://") + encoded, QUrl::StrictMode);
}

std::string displayableName(const std::filesystem::path& name) {
  const std::string& bytes = name.native();
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

bool DraggingInfo::carriesAnyOf(const QStringList& wanted) const {
  for (const QString& type : types) {
    if (wanted.contains(type)) return true;
  }
  return false;
}

}  // namespace platform
