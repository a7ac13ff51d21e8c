/*
 * Finds the app that a call belongs to from the bundle identifier its audio is reported under.
 * resolve() takes the raw identifier, trims it and traces helper processes back to their owner;
 * app() does the exact look-up, first in the fixed table and then among web apps installed by
 * browsers. The table is the only state, and look-ups answer copies of its rows, so callers may
 * change what they get.
 */
#include "macos/Runner/calls/CallCatalog.h"

#include <QString>

#include <array>
#include <utility>

namespace runner {

namespace {

// Zoom's web domain, which is also the name of the Zoom app's own executable.
constexpr const char* kZoomDomain = "zoom.us";

// Aliases are stored in lower case while the name keeps its case: "Microsoft Teams" becomes the
// alias "microsoft teams". Text compared with an alias has to be lowered too.
CallApp row(std::string bundleId, std::string name, CallAppKind kind, std::vector<std::string> aliases,
            double startSustain, bool requiresOutput, bool titleNamesTheCall) {
  for (auto& alias : aliases) alias = QString::fromStdString(alias).toLower().toStdString();
  return CallApp{std::move(bundleId), std::move(name), kind,           std::move(aliases),
                 startSustain,        requiresOutput,  titleNamesTheCall};
}

std::vector<CallApp> buildTable() {
  using enum CallAppKind;
  // The last three values are startSustain, requiresOutput and titleNamesTheCall. The rows that
  // require output are also those with a longer sustain, 3.0 for Slack and 4.0 for WhatsApp,
  // Telegram and Signal; the others use 1.5. An app with several bundle identifiers has one row
  // for each, under the same name.
  return {
      row("com.apple.FaceTime", "FaceTime", native, {"FaceTime"}, 1.5, false, true),
      row("us.zoom.xos", "Zoom", native, {kZoomDomain, "Zoom"}, 1.5, false, true),
      row("com.microsoft.teams2", "Microsoft Teams", native, {"Microsoft Teams", "Teams"}, 1.5, false, true),
      row("com.microsoft.teams", "Microsoft Teams", native, {"Microsoft Teams", "Teams"}, 1.5, false, true),
      row("com.hnc.Discord", "Discord", native, {"Discord"}, 1.5, false, false),
      row("com.tinyspeck.slackmacgap", "Slack", native, {"Slack"}, 3.0, true, false),
      row("net.whatsapp.WhatsApp", "WhatsApp", native, {"WhatsApp"}, 4.0, true, true),
      row("ru.keepcoder.Telegram", "Telegram", native, {"Telegram"}, 4.0, true, true),
      row("com.tdesktop.Telegram", "Telegram", native, {"Telegram"}, 4.0, true, true),
      row("com.skype.skype", "Skype", native, {"Skype"}, 1.5, false, true),
      row("org.whispersystems.signal-desktop", "Signal", native, {"Signal"}, 4.0, true, true),
      row("Cisco-Systems.Spark", "Webex", native, {"Webex"}, 1.5, false, true),
      row("com.cisco.webexmeetingsapp", "Webex", native, {"Webex"}, 1.5, false, true),
      row("com.webex.meetingmanager", "Webex", native, {"Webex"}, 1.5, false, true),
      row("com.google.Chrome", "Google Chrome", browser, {"Google Chrome", "Chrome"}, 1.5, false, true),
      row("com.google.Chrome.canary", "Google Chrome Canary", browser, {"Google Chrome Canary"}, 1.5, false, true),
      row("com.brave.Browser", "Brave Browser", browser, {"Brave Browser", "Brave"}, 1.5, false, true),
      row("com.microsoft.edgemac", "Microsoft Edge", browser, {"Microsoft Edge", "Edge"}, 1.5, false, true),
      row("company.thebrowser.Browser", "Arc", browser, {"Arc"}, 1.5, false, true),
      row("com.apple.Safari", "Safari", browser, {"Safari"}, 1.5, false, true),
      row("org.mozilla.firefox", "Firefox", browser, {"Firefox", "Mozilla Firefox"}, 1.5, false, true),
      row("com.vivaldi.Vivaldi", "Vivaldi", browser, {"Vivaldi"}, 1.5, false, true),
      row("com.operasoftware.Opera", "Opera", browser, {"Opera"}, 1.5, false, true),
  };
}

// System helper processes that play or record on behalf of an app.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kProxies{{
    {"com.apple.avconferenced", "com.apple.FaceTime"},
    {"com.apple.WebKit.GPU", "com.apple.Safari"},
    {"com.apple.WebKit.WebContent", "com.apple.Safari"},
}};

// Prefixes under which Chromium-family browsers install web pages as apps.
constexpr std::array<std::string_view, 4> kWebAppPrefixes{
    "com.google.Chrome.app.",
    "com.brave.Browser.app.",
    "com.microsoft.edgemac.app.",
    "company.thebrowser.Browser.app.",
};

// Keeps the full identifier, so two web apps of one browser stay separate entries. They share a
// general name and have no aliases.
CallApp webAppRow(std::string_view bundleId) {
  return CallApp{std::string(bundleId), "Web app", CallAppKind::browser, {}, 1.5, false, true};
}

// Blanks in the narrow sense: tabs and the Unicode space separators, not line breaks.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Narrower than QString::trimmed(), which also removes line breaks: an identifier ending in a
// newline keeps it and then matches no row. For text of blanks only, begin meets end and the
// result is empty.
QString trimBlanks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

}  // namespace

const std::vector<CallApp>& CallAppCatalog::apps() {
  // Built on the first call and constant from then on, so the returned reference stays valid while
  // the program runs.
  static const std::vector<CallApp> table = buildTable();
  return table;
}

std::optional<CallApp> CallAppCatalog::app(std::string_view bundleId) {
  for (const auto& entry : apps())
    if (entry.bundleId == bundleId) return entry;
  // Reached when no row matches exactly. The prefixes end in a dot after "app", so
  // "com.google.Chrome.app.abc" is a web app while "com.google.Chrome" can only be a row.
  for (auto prefix : kWebAppPrefixes)
    if (bundleId.starts_with(prefix)) return webAppRow(bundleId);
  return std::nullopt;
}

// The steps go from exact to loose. The fixed helpers come first because their names do not
// contain their app's: "com.apple.WebKit.GPU" leads to Safari only through that list. No match at
// the end means the audio belongs to no known call app.
std::optional<CallApp> CallAppCatalog::resolve(std::string_view audioBundleId) {
  // 1. Trim blanks; an identifier of blanks only names nothing.
  const QString trimmed = trimBlanks(QString::fromUtf8(audioBundleId.data(), qsizetype(audioBundleId.size())));
  if (trimmed.isEmpty()) return std::nullopt;
  const std::string id = trimmed.toStdString();

  // 2. A system helper stands for its app, whatever that look-up gives.
  for (const auto& [helper, owner] : kProxies)
    if (id == helper) return app(owner);

  // 3. The identifier itself (a row or a web app).
  if (auto direct = app(id)) return direct;

  // 4. A renderer or helper named after its app.
  const qsizetype at = trimmed.indexOf(QStringLiteral(".helper"), 0, Qt::CaseInsensitive);
  // Everything from the first ".helper" on is cut, in upper or lower case:
  // "com.google.Chrome.helper.renderer" is looked up as "com.google.Chrome". If the shortened
  // identifier is unknown too, the answer is empty.
  if (at < 0) return std::nullopt;
  return app(trimmed.left(at).toStdString());
}

}  // namespace runner
