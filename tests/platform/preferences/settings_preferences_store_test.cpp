/*
 * Checks a store that answers the program's own domain from a settings file and passes other
 * domains to a second store. The test writes the file itself, reads through one store object, then
 * rewrites the file and reads again through the same object.
 */
#include "platform/preferences/settings_preferences_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace platform {
namespace {

TEST(SettingsPreferencesStoreTest, ReadsTheProgramsOwnDomainFromItsSettingsFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("Marovell.conf");
  {
    // The inner scope closes the file, so its content is on disk before the store reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream(&file) << "[General]\n"
                       << "on=true\n"
                       << "off=false\n"
                       << "word=True\n"
                       << "number=1\n";
  }
  SimulatedPreferencesStore others;
  // The same key as in the file but with another value, so an answer shows which of the two it
  // came from.
  others.setValue("com.apple.mobiletimerd", "on", PlistValue(std::string("theirs")));
  const SettingsPreferencesStore store(path, others);
  const std::string_view own = SettingsPreferencesStore::kProgramDomain;

  struct Case {
    const char* key;
    std::optional<PlistValue> expected;
  };
  // Only the exact words true and false become booleans; "True" and 1 stay text.
  const Case cases[] = {
      {"on", PlistValue(true)},
      {"off", PlistValue(false)},
      {"word", PlistValue(std::string("True"))},
      {"number", PlistValue(std::string("1"))},
      {"absent", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(store.value(own, c.key), c.expected) << c.key;
  // Every other domain is the other store's.
  EXPECT_EQ(store.value("com.apple.mobiletimerd", "on"), PlistValue(std::string("theirs")));
  // The settings file does hold "off", so none here shows that a foreign domain does not fall back
  // to it.
  EXPECT_EQ(store.value("com.apple.mobiletimerd", "off"), std::nullopt);

  // An edit shows at the next read.
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream(&file) << "[General]\non=false\n";
  }
  EXPECT_EQ(store.value(own, "on"), PlistValue(false));
}

TEST(SettingsPreferencesStoreTest, AMissingFileHoldsNothing) {
  SimulatedPreferencesStore others;
  const SettingsPreferencesStore store("/nonexistent/Marovell.conf", others);
  EXPECT_EQ(store.value(SettingsPreferencesStore::kProgramDomain, "on"), std::nullopt);
  // Only the end is compared, as the folder above it depends on the user.
  EXPECT_TRUE(SettingsPreferencesStore::userSettingsFile().endsWith("Marovell/Marovell.conf"));
}

}  // namespace
}  // namespace platform
