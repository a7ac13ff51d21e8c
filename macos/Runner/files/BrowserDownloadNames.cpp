#include "macos/Runner/files/BrowserDownloadNames.h"

#include <QUuid>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace runner {

namespace {

constexpr std::string_view kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool isProfileFolder(const std::string& name) { return name == "Default" || name.starts_with("Profile "); }

// The user's browsing history is nobody else's: copies are the user's alone.
bool copyPrivately(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error) || error) return false;
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, error);
  return !error;
}

// Removes the query's folder on every way out.
class FolderRemoval final {
 public:
  explicit FolderRemoval(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~FolderRemoval() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  FolderRemoval(const FolderRemoval&) = delete;
  FolderRemoval& operator=(const FolderRemoval&) = delete;

 private:
  std::filesystem::path folder_;
};

// The file name at the end of a recorded path; ".", ".." and nothing are none.
std::optional<std::string> finalName(const unsigned char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string name = std::filesystem::path(reinterpret_cast<const char*>(text)).filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// What the statement running may still spend; SQLite asks every
// kStepsPerCheck steps, and a non-zero answer interrupts it.
struct Budget {
  int checksLeft{BrowserDownloadNames::kStatementBudget};
  const std::atomic<bool>* stop{nullptr};
};

int spend(void* context) {
  auto& budget = *static_cast<Budget*>(context);
  if (budget.stop != nullptr && budget.stop->load(std::memory_order_relaxed)) return 1;
  return --budget.checksLeft < 0 ? 1 : 0;
}

// Whether `downloads` is a stored table whose two columns read are stored
// too: a view, a virtual table or a generated column computes what is read,
// and one computation may run longer than any budget can stop.
bool downloadsIsStored(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  const char* sql =
      "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'downloads' COLLATE NOCASE "
      "AND sql NOT LIKE 'CREATE VIRTUAL%') = 1 AND (SELECT count(*) FROM pragma_table_xinfo('downloads') "
      "WHERE name IN ('current_path', 'target_path') AND hidden = 0) = 2";
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  const bool stored = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
  sqlite3_finalize(statement);
  return stored;
}

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

}  // namespace

std::optional<std::string> BrowserDownloadNames::lookup(const platform::UserFolders& folders,
                                                        const std::string& partialPath,
                                                        const std::atomic<bool>* stop) {
  // 1.
  const std::filesystem::path& base = folders.configuration;
  // 2.
  for (const std::string_view root : roots) {
    const std::filesystem::path rootFolder = base / root;
    std::error_code error;
    std::filesystem::directory_iterator entries(rootFolder, error);
    if (error) continue;
    std::vector<std::string> names;
    for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
      if (error) break;
      names.push_back(entries->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (stopped(stop)) return std::nullopt;
      if (!isProfileFolder(name)) continue;
      if (auto found = query(rootFolder / name / "History", partialPath, folders.temporary, stop)) return found;
    }
  }
  // 3.
  return std::nullopt;
}

std::optional<std::string> BrowserDownloadNames::query(const std::filesystem::path& database,
                                                       const std::string& partialPath,
                                                       const std::filesystem::path& temporary,
                                                       const std::atomic<bool>* stop) {
  // 1.
  std::error_code error;
  if (!std::filesystem::is_regular_file(database, error)) return std::nullopt;
  // 2.
  std::filesystem::create_directories(temporary, error);
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  return queryIn(database, partialPath, temporary / (std::string(kTemporaryPrefix) + uuid), stop);
}

std::optional<std::string> BrowserDownloadNames::queryIn(const std::filesystem::path& database,
                                                         const std::string& partialPath,
                                                         const std::filesystem::path& workFolder,
                                                         const std::atomic<bool>* stop) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(database, error)) return std::nullopt;
  // 2. A new folder of the user's alone; one that exists is someone else's.
  if (!makePrivateFolder(workFolder)) return std::nullopt;
  // 3.
  const FolderRemoval removal(workFolder);
  // 4.
  const std::filesystem::path copy = workFolder / "History";
  if (!copyPrivately(database, copy)) return std::nullopt;
  // 5. The browser's own files are only read; SQLite opens the copies.
  for (const std::string_view suffix : kCompanionSuffixes) {
    const std::filesystem::path companion = database.string() + std::string(suffix);
    if (std::filesystem::is_regular_file(companion, error)) copyPrivately(companion, copy.string() + std::string(suffix));
  }
  // 6.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  Budget budget{kStatementBudget, stop};
  sqlite3_progress_handler(db, kStepsPerCheck, &spend, &budget);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLongestValue);
  if (!downloadsIsStored(db)) {
    sqlite3_close(db);
    return std::nullopt;
  }
  budget.checksLeft = kStatementBudget;
  // 7.
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, kStatement, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  // 8. The path is bound, never pasted into the statement.
  sqlite3_bind_text(statement, 1, partialPath.data(), static_cast<int>(partialPath.size()), SQLITE_TRANSIENT);
  // 9.
  std::optional<std::string> result;
  if (sqlite3_step(statement) == SQLITE_ROW) result = finalName(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

bool BrowserDownloadNames::makePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0) return false;
  // The mode given to mkdir is narrowed by the umask, never widened; set it
  // exactly all the same.
  if (::chmod(folder.c_str(), 0700) != 0) {
    std::error_code ignored;
    std::filesystem::remove(folder, ignored);
    return false;
  }
  return true;
}

}  // namespace runner
