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

bool DraggingInfo::carriesAnyOf(const QStringList& wanted) const {
  for (const QString& type : types) {
    if (wanted.contains(type)) return true;
  }
  return false;
}

}  // namespace platform
