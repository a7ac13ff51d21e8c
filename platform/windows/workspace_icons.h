#pragma once

#include <QImage>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The desktop's icons and kind names for files, from the icon theme and the
// MIME database, with Qt's own file and folder icons (and a drawing of ours
// for the file manager) where the theme has none, so an icon always exists.
// Icons are rendered on the loop thread only; kinds may be read anywhere.
namespace workspace_icons {

// The icon the file manager shows for the item at `path`.
QImage fileIcon(const std::filesystem::path& path, int pixels);
// The icon of the file type `extension` names ("pdf"); the extension only
// names a type and is never looked up as a file.
QImage typeIcon(const QString& extension, int pixels);
// The file manager's own icon.
QImage fileManagerIcon(int pixels);

// The kind the file manager names for the item ("PDF document"); none when
// the item cannot be read.
std::optional<std::string> kindDescription(const std::filesystem::path& path);
// The kind of a file type by its extension; none when no type is known.
std::optional<std::string> kindDescriptionOfExtension(const QString& extension);

}  // namespace workspace_icons

}  // namespace platform
