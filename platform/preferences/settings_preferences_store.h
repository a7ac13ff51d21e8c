#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "platform/preferences/preferences_store.h"

namespace platform {

// The program's own user defaults: its settings file as Qt keeps it for the
// application, read anew at every look-up so an edit shows at the next read.
// Every other domain is answered by `others`, which is borrowed. The file
// keeps values as text: "true" and "false" read as that Bool, other text as
// text. Nothing here writes the file. Thread-safe.
class SettingsPreferencesStore final : public PreferencesStore {
 public:
  // The domain the program's own settings are looked up under.
  static constexpr std::string_view kProgramDomain = "Marovell";

  SettingsPreferencesStore(QString settingsFile, const PreferencesStore& others);

  // Where Qt keeps the settings of the application "Marovell" for this user
  // (on Linux ~/.config/Marovell/Marovell.conf).
  static QString userSettingsFile();

  std::optional<PlistValue> value(std::string_view domain, std::string_view key) const override;
  const QString& settingsFile() const { return settingsFile_; }

 private:
  QString settingsFile_;
  const PreferencesStore& others_;
};

}  // namespace platform
