#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/views/view.h"
#include "ui/engine/activity.h"
#include "ui/providers/files/download_provider.h"

namespace ui {

// The downloads card: the active transfers, one in detail or from two on as
// an aggregate. Id "downloads", no lifetime: the shell removes it. `onTouch`
// runs after every button press. `transfers` is never empty when the shell
// registers it; an empty list shows nothing.
Activity buildDownloadActivity(std::vector<DownloadTransfer> transfers, std::function<void()> onTouch);

// The short card confirming one finished transfer, with a new id at every
// call ("download-complete-" and a number) and a 5 s lifetime. "Show in
// Finder" (only with a path) reveals the file, touches, and 600 ms later calls
// `onDismiss`, even when the card has gone meanwhile.
Activity buildDownloadCompleteActivity(std::optional<std::string> kind, std::string name,
                                       std::function<void()> onTouch, std::function<void()> onDismiss,
                                       TransferOperation operation, std::optional<std::string> path,
                                       std::optional<std::int64_t> sizeBytes);

// The mean fraction of the transfers with a known fraction; none without any.
std::optional<double> overallFraction(const std::vector<DownloadTransfer>& transfers);
// "less than a minute left", "12 min left", "1 hr left", "1 hr 30 min left";
// none for an absent, negative or non-finite estimate, or one too large to count.
std::optional<std::string> formatTimeRemaining(std::optional<double> seconds);
// "Download Complete", "Copy Complete" and so on.
std::string completeHeadline(TransferOperation operation);
// The card's verb: "Downloading", "Extracting", "Transferring" ...
std::string transferVerb(TransferOperation operation);
// The Material glyph shown while a file's own icon is missing.
std::string_view transferFallbackGlyph(TransferOperation operation);
// The whole percent of `fraction`, 0..100 (0.29 gives 29).
int wholePercent(double fraction);

// A finished file's size: whole KB from 1 KB up to 1 MB ("2 KB"), else formatByteSize.
std::string completedSizeText(std::int64_t bytes);
// The size and the title-cased kind joined by " · "; none when neither shows.
std::optional<std::string> completedDetailLine(const std::optional<std::string>& kind,
                                               std::optional<std::int64_t> sizeBytes);
// Every piece between single spaces with its first character upper-cased.
std::string titleCase(std::string_view text);

}  // namespace ui
