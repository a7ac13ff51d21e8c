#include "platform/processes/system_log_tool.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kToolName = "marovell-log";
constexpr const char* kFeedArgument = "--feed";
constexpr const char* kVideoDevicesArgument = "--video-devices";

}  // namespace

SystemLogTool::SystemLogTool(std::string program, std::string feedPath, std::optional<std::string> videoDevices)
    : program_(std::move(program)), feedPath_(std::move(feedPath)), videoDevices_(std::move(videoDevices)) {}

const SystemLogTool& SystemLogTool::standard() {
  static const SystemLogTool tool(programBesideExecutable(), defaultFeedPath(), kSystemVideoDevices);
  return tool;
}

std::string SystemLogTool::programBesideExecutable() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};  // no folder of our own: the tool then cannot be started
  return (executable.parent_path() / kToolName).string();
}

std::string SystemLogTool::defaultFeedPath() {
  // The home folder comes from the user database, not from HOME or the XDG
  // variables, so the program and whatever writes the log always agree on
  // the file whatever environment either was started with.
  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return {};  // no home: the tool reads an empty log, so every indicator reads off
  return std::string(found->pw_dir) + "/.local/share/marovell/system-log.feed";
}

ToolCommand SystemLogTool::show(std::string_view lookBack, std::string_view predicate) const {
  return command({"show", "--last", std::string(lookBack), "--info", "--style", "compact", "--predicate",
                  std::string(predicate)});
}

ToolCommand SystemLogTool::stream(std::string_view predicate, bool includeDebug) const {
  std::vector<std::string> arguments{"stream", "--info"};
  if (includeDebug) arguments.emplace_back("--debug");
  arguments.insert(arguments.end(), {"--style", "compact", "--predicate", std::string(predicate)});
  return command(std::move(arguments));
}

ToolCommand SystemLogTool::command(std::vector<std::string> arguments) const {
  // The stand-in's own options come last, so the tool's arguments keep their order.
  arguments.emplace_back(kFeedArgument);
  arguments.push_back(feedPath_);
  if (videoDevices_) {
    arguments.emplace_back(kVideoDevicesArgument);
    arguments.push_back(*videoDevices_);
  }
  return ToolCommand{program_, std::move(arguments)};
}

}  // namespace platform
