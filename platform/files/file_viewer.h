#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// The desktop's file manager, shown on the user's behalf. It is handed a path
// to show, never one to open or run. Loop-thread only.
class FileViewer {
 public:
  virtual ~FileViewer() = default;
  // Shows the folder that holds `item` with `item` selected.
  virtual void selectItem(const std::filesystem::path& item) = 0;
  // Shows `folder`.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
};

// Records what it was asked to show, for tests and the demo; the program
// uses the desktop's file manager (DesktopFileViewer).
class SimulatedFileViewer final : public FileViewer {
 public:
  void selectItem(const std::filesystem::path& item) override { selected_.push_back(item); }
  void openFolder(const std::filesystem::path& folder) override { opened_.push_back(folder); }

  const std::vector<std::filesystem::path>& selected() const { return selected_; }
  const std::vector<std::filesystem::path>& opened() const { return opened_; }

 private:
  std::vector<std::filesystem::path> selected_;
  std::vector<std::filesystem::path> opened_;
};

}  // namespace platform
