#include "platform/preferences/settings_preferences_store.h"

#include <QSettings>
#include <QVariant>

namespace platform {

namespace {

std::optional<PlistValue> plistValueOf(const QVariant& stored) {
  switch (stored.typeId()) {
    case QMetaType::Bool:
      return PlistValue(stored.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
      return PlistValue(static_cast<std::int64_t>(stored.toLongLong()));
    case QMetaType::Double:
      return PlistValue(stored.toDouble());
    case QMetaType::QString: {
      const QString text = stored.toString();
      // A settings file has no types: a switch written by hand is text.
      if (text == QLatin1String("true")) return PlistValue(true);
      if (text == QLatin1String("false")) return PlistValue(false);
      return PlistValue(text.toStdString());
    }
    default:
      // Lists, groups and anything else are no value the program reads.
      return std::nullopt;
  }
}

}  // namespace

SettingsPreferencesStore::SettingsPreferencesStore(QString settingsFile, const PreferencesStore& others)
    : settingsFile_(std::move(settingsFile)), others_(others) {}

QString SettingsPreferencesStore::userSettingsFile() {
  const QString name = QStringLiteral("Marovell");
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, name, name).fileName();
}

std::optional<PlistValue> SettingsPreferencesStore::value(std::string_view domain, std::string_view key) const {
  if (domain != kProgramDomain) return others_.value(domain, key);
  // One object per read: QSettings may be used on one thread at a time, and
  // a fresh one sees what was edited since.
  const QSettings settings(settingsFile_, QSettings::IniFormat);
  const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  if (settings.status() != QSettings::NoError || !settings.contains(name)) return std::nullopt;
  return plistValueOf(settings.value(name));
}

}  // namespace platform
