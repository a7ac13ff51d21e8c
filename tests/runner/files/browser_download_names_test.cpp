/*
 * Checks how a download's final name is found in a browser's SQLite history while the file still
 * has its temporary name. The tests write History databases into the fixture's user folders and
 * then either call the look-up directly or go through the progress channel, which runs it in the
 * background at a limited pace and shows the name at a later refresh. The look-up goes through
 * browsers and their profiles until one gives a usable name. Look-ups that might hang run on a
 * thread of their own with a time limit.
 */
#include "macos/Runner/files/BrowserDownloadNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "file_sources_fixture.h"
#include "history_fixture.h"
#include "macos/Runner/files/DownloadProgressChannel.h"

namespace runner {
namespace {

class BrowserNamesTest : public FileSourcesTest {
 protected:
  std::filesystem::path profile(std::string_view root, std::string_view name) const {
    return userFolders.configuration / root / name / "History";
  }
  std::optional<std::string> lookup(const std::string& partial) {
    return BrowserDownloadNames::lookup(userFolders, partial);
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& name : namesIn(userFolders.temporary)) {
      if (name.starts_with("marovell-history-")) found.push_back(name);
    }
    return found;
  }
  DownloadProgressChannel& channel() { return host->panel().downloadProgressChannel(); }

  // The look-up's answer, or nothing when it has not answered in a long
  // while: a look-up that never ends fails the test instead of hanging it.
  std::optional<std::optional<std::string>> answerOf(const std::string& partial, const std::atomic<bool>* stop = nullptr) {
    struct Shared {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<std::optional<std::string>> answer;
    };
    // The detached thread can outlive this call when the wait gives up, so it shares ownership of
    // the answer and holds its own copies of the folders and the path.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, folders = userFolders, partial, stop] {
      auto answer = BrowserDownloadNames::lookup(folders, partial, stop);
      std::lock_guard lock(shared->mutex);
      shared->answer = std::move(answer);
      shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    // After 30 s without an answer the outer optional stays empty; an answer of no name fills it
    // with an empty inner one.
    shared->done.wait_for(lock, std::chrono::seconds(30), [&] { return shared->answer.has_value(); });
    return shared->answer;
  }
  // A History whose schema is `sql` as given.
  static void writeSchema(const std::filesystem::path& database, const char* sql) {
    std::filesystem::create_directories(database.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  static constexpr const char* kPartial = "/home/u/Downloads/Unconfirmed 557.crdownload";
};

TEST_F(BrowserNamesTest, ShowsNamesAndLooksUpUnconfirmedDownloadsSparingly) {
  std::atomic<int> lookups{0};
  channel().setNameLookup([&](const std::string& path) {
    ++lookups;
    scheduler.post([] {});  // wakes a test waiting on the count
    return BrowserDownloadNames::lookup(userFolders, path);
  });
  struct Case {
    std::string file;
    std::string shown;
    int lookups;
  };
  // Only the last partial-download suffix goes, so archive.tar.download shows archive.tar, and its
  // case does not matter. Only the Unconfirmed names start a look-up.
  const Case cases[] = {
      {"/d/photo.jpg.part", "photo.jpg", 0},
      {"/d/notes.txt", "notes.txt", 0},
      {"/d/archive.tar.download", "archive.tar", 0},
      {"/d/Unconfirmed 1.CRDOWNLOAD", "Unconfirmed 1", 1},
      {"/d/Unconfirmed 2.crdownload", "Unconfirmed 2", 1},
  };
  for (const auto& c : cases) {
    lookups = 0;
    EXPECT_EQ(channel().realName(c.file), c.shown) << c.file;
    waitFor([&] { return lookups == c.lookups; });
    scheduler.runPending();
    EXPECT_EQ(lookups, c.lookups) << c.file;
  }
}

TEST_F(BrowserNamesTest, BackgroundLookUpsAreOneAtATimeTwoSecondsApartTenAtMost) {
  std::atomic<int> lookups{0};
  std::atomic<bool> release{false};
  channel().setNameLookup([&](const std::string&) -> std::optional<std::string> {
    ++lookups;
    scheduler.post([] {});  // wakes a test waiting on the count
    while (!release) std::this_thread::yield();
    return std::nullopt;
  });
  EXPECT_EQ(channel().realName(kPartial), "Unconfirmed 557");
  waitFor([&] { return lookups == 1; });
  // While it runs, refreshes start no other.
  for (int i = 0; i < 4; ++i) {
    channel().realName(kPartial);
    scheduler.advance(tk::milliseconds(250));
  }
  EXPECT_EQ(lookups, 1);
  release = true;
  waitFor([&] { return !channel().isLookingUp(kPartial); });
  // Within 2 s of its end, none either.
  scheduler.advance(tk::milliseconds(1999));
  channel().realName(kPartial);
  EXPECT_EQ(lookups, 1);
  // 1999 + 1 ms makes exactly 2 s since the look-up ended, which is enough. The pause counts from
  // the end, as the clock had already gone 1 s on while it ran.
  scheduler.advance(tk::milliseconds(1));
  channel().realName(kPartial);
  waitFor([&] { return lookups == 2; });
  EXPECT_EQ(lookups, 2);
  // Two look-ups have run by now. Of these 20 well-spaced refreshes the first 8 start one each and
  // the other 12 none, which gives the limit of 10.
  for (int i = 0; i < 20; ++i) {
    waitFor([&] { return !channel().isLookingUp(kPartial); });
    scheduler.advance(tk::seconds(2));
    channel().realName(kPartial);
  }
  waitFor([&] { return !channel().isLookingUp(kPartial); });
  EXPECT_EQ(lookups, 10);
  EXPECT_EQ(channel().realName(kPartial), "Unconfirmed 557");
}

TEST_F(BrowserNamesTest, AFoundNameIsShownFromTheNextRefreshOn) {
  ASSERT_TRUE(writeHistory(profile("Google/Chrome", "Default"), {{1, kPartial, "/x/setup.dmg"}}));
  // This call starts the look-up and returns at once with just the suffix cut off. Once
  // realNames() has the path, the file name of the target is shown instead.
  EXPECT_EQ(channel().realName(kPartial), "Unconfirmed 557");
  waitFor([&] { return channel().realNames().count(kPartial) != 0; });
  EXPECT_EQ(channel().realName(kPartial), "setup.dmg");
}

TEST_F(BrowserNamesTest, TriesProfilesInTextOrderAndNeverGuests) {
  // Its row matches the path, and "Guest Profile" sorts before "Profile 2", so it would answer
  // below if it were not left out.
  ASSERT_TRUE(writeHistory(profile("Vivaldi", "Guest Profile"), {{1, kPartial, "/x/guest.zip"}}));
  ASSERT_TRUE(writeHistory(profile("Vivaldi", "System Profile"), {{1, kPartial, "/x/system.zip"}}));
  ASSERT_TRUE(writeHistory(profile("Vivaldi", "Default"), {{1, "/other", "/x/other.zip"}}));
  EXPECT_EQ(lookup(kPartial), std::nullopt);
  struct Step {
    const char* profile;
    const char* target;
  };
  // Each step adds a profile that sorts before those with a match so far: as text "Profile 10"
  // comes before "Profile 2", "Profile 1" before "Profile 10", and "Default" before these three.
  const Step steps[] = {{"Profile 2", "/x/two.zip"}, {"Profile 10", "/x/ten.zip"}, {"Profile 1", "/x/one.zip"},
                        {"Default", "/x/default.zip"}};
  for (const auto& step : steps) {
    ASSERT_TRUE(writeHistory(profile("Vivaldi", step.profile), {{2, kPartial, step.target}}));
    EXPECT_EQ(lookup(kPartial), std::filesystem::path(step.target).filename().string()) << step.profile;
  }
}

TEST_F(BrowserNamesTest, TheFirstBrowserWinsAndEmptyTargetsFallThrough) {
  ASSERT_TRUE(writeHistory(profile("Google/Chrome", "Default"), {{1, kPartial, "/x/chrome.zip"}}));
  // An empty target does not end the search: Brave's Default is tried first, then Chrome answers.
  ASSERT_TRUE(writeHistory(profile("BraveSoftware/Brave-Browser", "Default"), {{1, kPartial, ""}}));
  EXPECT_EQ(lookup(kPartial), "chrome.zip");
  ASSERT_TRUE(writeHistory(profile("BraveSoftware/Brave-Browser", "Profile 1"), {{1, kPartial, "/x/brave.zip"}}));
  EXPECT_EQ(lookup(kPartial), "brave.zip");
}

TEST_F(BrowserNamesTest, OnlyTheNewestRowCounts) {
  // Ids 1, 7, 3 are in neither rising nor falling order, so it is the highest id, 7, that decides
  // and not the order of insertion.
  ASSERT_TRUE(writeHistory(profile("Chromium", "Default"),
                           {{1, kPartial, "/x/old.zip"}, {7, kPartial, "/x/new.zip"}, {3, kPartial, "/x/mid.zip"}}));
  EXPECT_EQ(lookup(kPartial), "new.zip");
  ASSERT_TRUE(writeHistory(profile("Chromium", "Default"), {{9, kPartial, ".."}}));
  EXPECT_EQ(lookup(kPartial), std::nullopt);
}

TEST_F(BrowserNamesTest, APathWithQuotesAndStatementTextFindsItsOwnRow) {
  // The quotes and the statement text have to count as a plain value: put into the SQL as they
  // are, the single quote would end the string early.
  const std::string odd = "/d/it's \"x\"; DROP TABLE downloads; --.crdownload";
  ASSERT_TRUE(writeHistory(profile("Arc/User Data", "Default"),
                           {{1, odd, "/x/odd.zip"}, {2, "/d/plain.crdownload", "/x/plain.zip"}}));
  EXPECT_EQ(lookup(odd), "odd.zip");
  EXPECT_EQ(lookup("/d/plain.crdownload"), "plain.zip");
  EXPECT_EQ(lookup("' OR 1=1 --"), std::nullopt);
}

TEST_F(BrowserNamesTest, ReadsRowsStillInTheWriteAheadLogAndLeavesTheBrowserFilesAlone) {
  const auto database = profile("Microsoft Edge", "Default");
  ASSERT_TRUE(writeHistory(database, {}));
  // The browser holds its database open with the newest row only in its log.
  sqlite3* browser = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &browser), SQLITE_OK);
  // Without automatic checkpoints the new row stays in the -wal file. The connection also stays
  // open until the files are compared, since closing the last one would move the row into the
  // database and remove the log.
  sqlite3_exec(browser, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr);
  sqlite3_exec(browser, "INSERT INTO downloads(id, guid, current_path, target_path) VALUES (5, 'g', '/d/w.crdownload', "
               "'/x/logged.zip')", nullptr, nullptr, nullptr);
  std::filesystem::path wal = database.string() + "-wal";
  ASSERT_TRUE(std::filesystem::exists(wal));
  const std::string before = read(database) + read(wal);
  const auto modified = std::filesystem::last_write_time(database);

  EXPECT_EQ(lookup("/d/w.crdownload"), "logged.zip");
  EXPECT_EQ(read(database) + read(wal), before);
  EXPECT_EQ(std::filesystem::last_write_time(database), modified);
  sqlite3_close(browser);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(BrowserNamesTest, WorksInAPrivateFolderAndLeavesNone) {
  // With no umask the 0700 below must come from makePrivateFolder itself. The mask belongs to the
  // whole process, so it is put back.
  const mode_t previous = ::umask(0);
  const auto folder = userFolders.temporary / "marovell-history-TEST";
  std::filesystem::create_directories(userFolders.temporary);
  EXPECT_TRUE(BrowserDownloadNames::makePrivateFolder(folder));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::umask(previous);

  // An existing folder is refused and left as it was.
  write(folder / "someone's", "file");
  ASSERT_TRUE(writeHistory(profile("Google/Chrome", "Default"), {{1, kPartial, "/x/a.zip"}}));
  // The History has a matching row, so the empty answer comes from the refused folder.
  EXPECT_EQ(BrowserDownloadNames::queryIn(profile("Google/Chrome", "Default"), kPartial, folder), std::nullopt);
  EXPECT_EQ(read(folder / "someone's"), "file");
  // This folder's name has the prefix leftovers() looks for, so it goes before that check.
  std::filesystem::remove_all(folder);

  EXPECT_EQ(lookup(kPartial), "a.zip");
  EXPECT_EQ(lookup("/nothing"), std::nullopt);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(BrowserNamesTest, AHostileHistoryAnswersNoneAndTheNextProfileStillAnswers) {
  const auto hostile = profile("Google/Chrome", "Default");
  const std::function<void()> makers[] = {
      // A view that never ends: every row is computed, none is stored.
      [&] {
        // Its paths are p1, p2, p3 and so on, none equal to the one sought, so a plain query would
        // read on without end.
        writeSchema(hostile, "CREATE VIEW downloads AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                             "SELECT i AS id, 'p' || i AS current_path, '/x/endless.zip' AS target_path FROM n");
      },
      // A view is refused even when it would answer.
      [&] {
        writeSchema(hostile, ("CREATE VIEW downloads AS SELECT 1 AS id, '" + std::string(kPartial) +
                              "' AS current_path, '/x/view.zip' AS target_path").c_str());
      },
      // Nor is a computed column: one computation can outlast any budget.
      [&] {
        writeSchema(hostile, ("CREATE TABLE downloads(id INTEGER PRIMARY KEY, current_path TEXT, "
                              "target_path TEXT GENERATED ALWAYS AS ('/x/computed.zip'));"
                              "INSERT INTO downloads(id, current_path) VALUES (1, '" + std::string(kPartial) + "')")
                                 .c_str());
      },
      [&] {
        static constexpr char kNoise[] = "SQLi\xde\xad\xbe\xef random bytes \x00\x01\x02";
        write(hostile, std::string(kNoise, sizeof kNoise - 1));
      },
      [&] { write(hostile, ""); },
      [&] {
        std::filesystem::create_directories(hostile.parent_path());
        // Opening a FIFO for reading normally waits for a writer, and none comes, so a plain open
        // would hang here.
        ASSERT_EQ(::mkfifo(hostile.c_str(), 0600), 0);
      },
  };
  // Profile 1 is tried after Default, so this name comes back only when the bad file has been
  // passed over.
  ASSERT_TRUE(writeHistory(profile("Google/Chrome", "Profile 1"), {{1, kPartial, "/x/honest.zip"}}));
  for (std::size_t i = 0; i < std::size(makers); ++i) {
    SCOPED_TRACE("hostile History " + std::to_string(i));
    std::filesystem::remove(hostile);
    makers[i]();
    const auto answer = answerOf(kPartial);
    ASSERT_TRUE(answer.has_value()) << "the look-up never answered";
    EXPECT_EQ(*answer, "honest.zip");
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(BrowserNamesTest, ALockedHistoryAnswersAtOnce) {
  // The browser is writing: its database is locked with the change unfinished.
  const auto database = profile("Chromium", "Default");
  ASSERT_TRUE(writeHistory(database, {{1, "/d/other.crdownload", "/x/other.zip"}}));
  ASSERT_TRUE(writeHistory(profile("Chromium", "Profile 1"), {{1, kPartial, "/x/next.zip"}}));
  sqlite3* browser = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &browser), SQLITE_OK);
  // The transaction stays open through the look-up, and its exclusive lock keeps other connections
  // from reading this database.
  ASSERT_EQ(sqlite3_exec(browser, "BEGIN EXCLUSIVE; UPDATE downloads SET guid = 'h';", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const auto answer = answerOf(kPartial);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "next.zip");
  sqlite3_exec(browser, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(browser);
}

TEST_F(BrowserNamesTest, AStoppedLookUpAnswersNone) {
  ASSERT_TRUE(writeHistory(profile("Google/Chrome", "Default"), {{1, kPartial, "/x/a.zip"}}));
  // The flag is set before the look-up starts; without it the row above would give a.zip.
  const std::atomic<bool> stop{true};
  const auto answer = answerOf(kPartial, &stop);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
}  // namespace runner
