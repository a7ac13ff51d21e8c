#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace runner {

// One row of a browser's download history, as the browsers record it.
struct DownloadRow {
  std::int64_t id;
  std::string currentPath;
  std::string targetPath;
};

// Writes a History database with the browsers' downloads table (the columns
// that are read, and one more that is not). Returns false when SQLite fails.
inline bool writeHistory(const std::filesystem::path& database, const std::vector<DownloadRow>& rows) {
  std::filesystem::create_directories(database.parent_path());
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db,
                         "CREATE TABLE IF NOT EXISTS downloads(id INTEGER PRIMARY KEY, guid TEXT, current_path TEXT, "
                         "target_path TEXT)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO downloads(id, guid, current_path, target_path) VALUES (?1, 'g', ?2, ?3)",
                                -1, &insert, nullptr) == SQLITE_OK;
  for (const auto& row : rows) {
    if (!ok) break;
    sqlite3_bind_int64(insert, 1, row.id);
    sqlite3_bind_text(insert, 2, row.currentPath.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, row.targetPath.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ok;
}

}  // namespace runner
