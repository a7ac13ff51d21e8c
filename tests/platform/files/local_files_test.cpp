/*
 * Checks copying, measuring and emptying on real files in a temporary folder, above all that
 * symbolic links are handled as links and not followed. Each test builds its own small tree with
 * write() and looks at the disk afterwards.
 */
#include "platform/files/local_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

namespace platform {
namespace {

class LocalFilesTest : public ::testing::Test {
 protected:
  std::filesystem::path root() const { return dir_.path().toStdString(); }
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // next call reads or copies it.
    std::ofstream(path) << text;
  }

 private:
  QTemporaryDir dir_;
};

TEST_F(LocalFilesTest, CopiesLinksAsLinksAndNeverOverwrites) {
  write(root() / "target.txt", "target");
  write(root() / "folder" / "a.txt", "a");
  std::filesystem::create_symlink(root() / "target.txt", root() / "folder" / "link");
  std::filesystem::create_symlink(root() / "folder", root() / "folder link");

  // The result works like an error: false means the copy succeeded, true that it was refused.
  EXPECT_FALSE(local_files::copyItem(root() / "folder", root() / "copy"));
  EXPECT_TRUE(std::filesystem::is_symlink(root() / "copy" / "link"));
  EXPECT_FALSE(local_files::copyItem(root() / "folder link", root() / "copied link"));
  EXPECT_TRUE(std::filesystem::is_symlink(root() / "copied link"));
  // An existing destination is never written over.
  EXPECT_TRUE(local_files::copyItem(root() / "target.txt", root() / "folder" / "a.txt"));
  std::ifstream kept(root() / "folder" / "a.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a");
  // A link's own size, not its target's.
  EXPECT_EQ(local_files::itemSize(root() / "folder" / "link"), (root() / "target.txt").string().size());
  EXPECT_TRUE(local_files::creationTime(root() / "target.txt").has_value());
  EXPECT_FALSE(local_files::creationTime(root() / "missing").has_value());
}

TEST_F(LocalFilesTest, EmptyingAFolderRemovesLinksNotWhatTheyPointTo) {
  write(root() / "outside" / "keep.txt", "keep");
  write(root() / "store" / ".hidden", "h");
  write(root() / "store" / "sub" / "x.txt", "x");
  std::filesystem::create_symlink(root() / "outside", root() / "store" / "link to folder");
  local_files::removeContents(root() / "store");
  EXPECT_TRUE(std::filesystem::is_empty(root() / "store"));
  EXPECT_TRUE(std::filesystem::exists(root() / "outside" / "keep.txt"));
  // A missing folder must be accepted quietly; an exception here would fail the test.
  local_files::removeContents(root() / "no such folder");
}

}  // namespace
}  // namespace platform
