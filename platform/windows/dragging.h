#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>

class QMimeData;
class QObject;
class QUrl;

namespace platform {

// Pasteboard types of what a drag carries, in the host's own names.
inline const QString kFileUrlType = QStringLiteral("public.file-url");
inline const QString kRtfType = QStringLiteral("public.rtf");
inline const QString kHtmlType = QStringLiteral("public.html");
inline const QString kStringType = QStringLiteral("public.utf8-plain-text");
inline const QString kImageType = QStringLiteral("public.image");

// The types a drag's data carries: file URL for local files, RTF, HTML, plain
// string and image; any other MIME format is listed under its own name.
QStringList pasteboardTypesOf(const QMimeData& data);

// A local file's URL and back, byte for byte. A file name is bytes, not text:
// one that is not UTF-8 is carried percent-encoded and decoded exactly, where
// going through QString would turn its odd bytes into U+FFFD and name another
// file. None when the URL is not a local file's.
std::optional<std::filesystem::path> localFilePath(const QUrl& url);
QUrl localFileUrl(const std::filesystem::path& path);
// A file name as text to show: its bytes as UTF-8, any that are not as U+FFFD.
std::string displayableName(const std::filesystem::path& name);

enum class DragOperation { none, copy };

// What a window learns of a drag over it.
struct DraggingInfo {
  QStringList types;
  // The object that started the drag when it began in this program, else null.
  const QObject* source{nullptr};
  // The dragged data, when there is data to read (a simulated drag may have none).
  const QMimeData* data{nullptr};

  bool carriesAnyOf(const QStringList& wanted) const;
};

// Answers drags over a window and takes their drops. Loop-thread only.
class DragDestination {
 public:
  virtual ~DragDestination() = default;
  virtual DragOperation draggingEntered(const DraggingInfo& info) = 0;
  virtual DragOperation draggingUpdated(const DraggingInfo& info) = 0;
  // True when the drop was taken.
  virtual bool performDragOperation(const DraggingInfo& info) = 0;
};

}  // namespace platform
