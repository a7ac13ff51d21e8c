/*
 * Asks Accessibility for an app's windows and their titles, and derives from them either the facts
 * of a call or the window to raise. info() gathers window titles, then tab titles, and lets the
 * service matcher and the title cleaner judge them; raiseCallWindow() walks the same window list
 * until a title fits. Without Accessibility trust no window is read, yet a browser's tab titles
 * can still give an answer.
 */
#include "macos/Runner/CallWindowReader.h"

#include <QString>

#include <algorithm>
#include <vector>

#include "macos/Runner/CallServiceMatcher.h"
#include "macos/Runner/CallTitleCleaner.h"

namespace runner {

namespace {

std::string lowercased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// A hung application must not hold a window read for long.
constexpr double kMessagingTimeoutSeconds = 0.4;

// The application's windows in its own order; empty on any failure.
std::vector<platform::AXElement> applicationWindows(platform::Accessibility& accessibility, std::int32_t pid) {
  const platform::AXElement application = accessibility.applicationElement(pid);
  // The timeout is set before the first attribute read, so that read is already bounded.
  accessibility.setMessagingTimeout(application, kMessagingTimeoutSeconds);
  const auto value = accessibility.copyAttribute(application, "AXWindows");
  if (!value) return {};
  if (const auto* list = std::get_if<std::vector<platform::AXElement>>(&*value)) return *list;
  return {};
}

// A window's title when it can be read and is a non-empty text.
std::optional<std::string> windowTitle(const platform::Accessibility& accessibility, platform::AXElement window) {
  const auto value = accessibility.copyAttribute(window, "AXTitle");
  if (!value) return std::nullopt;
  const auto* text = std::get_if<std::string>(&*value);
  if (!text || text->empty()) return std::nullopt;
  return *text;
}

}  // namespace

std::optional<CallWorld::WindowInfo> CallWindowReader::info(const CallApp& app, std::int32_t pid, bool readTabs,
                                                             tk::MonoTime now) const {
  // 1.
  const std::vector<platform::AXElement> windows =
      accessibility_.isProcessTrusted() ? applicationWindows(accessibility_, pid)
                                        : std::vector<platform::AXElement>{};
  // 2.
  std::vector<std::string> titles;
  for (platform::AXElement window : windows) {
    if (auto title = windowTitle(accessibility_, window)) titles.push_back(std::move(*title));
  }
  // 3.
  CallWorld::WindowInfo info;
  if (readTabs && app.kind == CallAppKind::browser) {
    if (auto tabs = tabs_.titles(app.bundleId, now)) {
      titles.insert(titles.end(), tabs->begin(), tabs->end());
      // Set whenever a tab list came back, even an empty one, so the caller can tell that from
      // tabs that gave no answer.
      info.tabsRead = true;
    }
  }
  // 4.
  if (windows.empty() && titles.empty()) return std::nullopt;
  // 5.
  if (app.kind == CallAppKind::browser) {
    if (auto match = CallServiceMatcher::service(titles)) {
      // The title is cleaned before the service is moved out, because cleaning needs its name.
      info.title = CallTitleCleaner::clean(match->title, app, match->service.name);
      info.service = std::move(match->service);
    }
    // A browser with windows or tabs but no matching service still yields an info, with title and
    // service unset.
    return info;
  }
  // 6.
  if (titles.empty() || !app.titleNamesTheCall) return info;
  for (const std::string& title : titles) {
    // The first title that survives cleaning wins.
    if (auto cleaned = CallTitleCleaner::clean(title, app, std::nullopt)) {
      info.title = std::move(cleaned);
      break;
    }
  }
  return info;
}

void CallWindowReader::raiseCallWindow(std::int32_t pid, const std::optional<std::string>& matching,
                                       const std::optional<std::string>& serviceName) const {
  // 1.
  if (!accessibility_.isProcessTrusted()) return;
  // 2.
  std::vector<std::string> needles;
  for (const auto& needle : {matching, serviceName}) {
    // An empty needle is dropped because it would be found in every title and raise the first
    // titled window.
    if (needle && !needle->empty()) needles.push_back(lowercased(*needle));
  }
  // 3.
  for (platform::AXElement window : applicationWindows(accessibility_, pid)) {
    const auto title = windowTitle(accessibility_, window);
    if (!title) continue;
    const std::string lower = lowercased(*title);
    // With no needles left this is false for each window, and nothing is raised.
    const bool named = std::any_of(needles.begin(), needles.end(),
                                   [&lower](const std::string& needle) { return lower.find(needle) != std::string::npos; });
    if (named) {
      accessibility_.performAction(window, "AXRaise");
      return;
    }
  }
}

}  // namespace runner
