/*
 * Moves a window into one of two window-server spaces, each made on first use and remembered in
 * space_ or lockSpace_. Both public calls run through attachTo(), which loads the framework's
 * functions, creates the space if needed, moves the window and then asks the server whether it
 * arrived. Loaded functions and created spaces are kept after a false answer, so a later call
 * picks up from there.
 */
#include "macos/Runner/panel/OrbelSpace.h"

#include <limits>

namespace runner {

namespace {

constexpr int kSpaceCreateFlag = 1;
constexpr int kSpaceCreateOptions = 0;
constexpr int kAddWindowsMask = 7;
constexpr int kCopySpacesMask = 15;

}  // namespace

OrbelSpace::OrbelSpace(platform::WindowServerLibrary& windowServer, platform::Logger& logger)
    : windowServer_(windowServer), logger_(logger) {}

bool OrbelSpace::attach(const platform::PanelWindow& window) { return attachTo(space_, kPanelLevel, window); }

bool OrbelSpace::attachForLockScreen(const platform::PanelWindow& window) {
  return attachTo(lockSpace_, kLockScreenLevel, window);
}

// The space parameter refers to the caller's field, so a space created here is reused for later
// windows at that level.
bool OrbelSpace::attachTo(platform::SpaceId& space, std::int32_t level, const platform::PanelWindow& window) {
  // 1. A window that is not on screen has no number to move.
  const platform::WindowNumber number = window.windowNumber();
  if (number <= 0) return false;
  // 2.
  const auto symbols = load();
  if (!symbols) return false;
  // 3. A failed creation leaves the space at 0, so the next call tries again.
  if (space == 0) {
    const auto created = makeSpace(kSpaceCreateFlag, level);
    if (!created) return false;
    space = *created;
  }
  // 4.
  symbols->functions.spaceAddWindowsAndRemoveFromSpaces(symbols->connection, space, {number}, kAddWindowsMask);
  // 5.
  for (platform::SpaceId id : spaces(number)) {
    // Success is read back from the server rather than assumed from having made the move call.
    if (id == space) return true;
  }
  return false;
}

std::optional<OrbelSpace::Symbols> OrbelSpace::load() {
  if (loaded_) return loaded_;
  auto functions = windowServer_.open(kFrameworkPath);
  // The lookup of a window's spaces is not demanded here; spaces() checks for that function
  // itself.
  if (!functions || !functions->mainConnectionId || !functions->spaceCreate || !functions->spaceSetAbsoluteLevel ||
      !functions->showSpaces || !functions->spaceAddWindowsAndRemoveFromSpaces) {
    // Nothing is cached: a later call looks again.
    logger_.log("OrbelSpace: SkyLight symbols unavailable; window stays in its normal space");
    return std::nullopt;
  }
  Symbols symbols;
  // The connection is fetched before the next line moves the functions out of the local value.
  symbols.connection = functions->mainConnectionId();
  symbols.functions = std::move(*functions);
  loaded_ = std::move(symbols);
  return loaded_;
}

std::optional<platform::SpaceId> OrbelSpace::makeSpace(int flag, std::int32_t level) {
  const auto symbols = load();
  if (!symbols) return std::nullopt;
  const platform::SpaceId created = symbols->functions.spaceCreate(symbols->connection, flag, kSpaceCreateOptions);
  if (created == 0) return std::nullopt;
  // The level is set before the space is shown, so it does not first appear at another level.
  symbols->functions.spaceSetAbsoluteLevel(symbols->connection, created, level);
  symbols->functions.showSpaces(symbols->connection, {created});
  return created;
}

// An empty result means no spaces or no way to tell, and attachTo() treats both as not attached.
std::vector<platform::SpaceId> OrbelSpace::spaces(platform::WindowNumber window) {
  std::vector<platform::SpaceId> result;
  if (window <= 0) return result;
  const auto symbols = load();
  if (!symbols || !symbols->functions.copySpacesForWindows) return result;
  const auto copied = symbols->functions.copySpacesForWindows(symbols->connection, kCopySpacesMask, {window});
  if (!copied) return result;
  for (std::int64_t id : *copied) {
    // An identifier that does not fit a space identifier cannot be ours.
    if (id >= std::numeric_limits<std::int32_t>::min() && id <= std::numeric_limits<std::int32_t>::max()) {
      result.push_back(static_cast<platform::SpaceId>(id));
    }
  }
  return result;
}

}  // namespace runner
