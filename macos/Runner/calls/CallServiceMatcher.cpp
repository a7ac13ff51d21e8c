/*
 * Finds a web call service in window and tab titles by plain text tests on the lowercased title. A
 * fixed rule table is built once and walked in order for each title. service() then weighs the
 * titles against each other, holding a persistent match back until a non-persistent one turns up
 * or the list ends.
 */
#include "macos/Runner/calls/CallServiceMatcher.h"

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace runner {

namespace {

using namespace Qt::Literals::StringLiterals;

struct Rule {
  CallService service;
  std::vector<QString> contains;
  std::vector<QString> prefixes;

  // The comparison is case-sensitive, so the rule texts must be lowercase just as the title must.
  bool matches(const QString& lowercaseTitle) const {
    auto startsWith = [&](const QString& p) { return lowercaseTitle.startsWith(p); };
    auto holds = [&](const QString& p) { return lowercaseTitle.contains(p); };
    return std::any_of(prefixes.begin(), prefixes.end(), startsWith) ||
           std::any_of(contains.begin(), contains.end(), holds);
  }
};

Rule rule(std::string name, double startSustain, bool requiresOutput, bool persistent,
          std::initializer_list<QString> contains, std::initializer_list<QString> prefixes = {}) {
  return Rule{CallService{std::move(name), startSustain, requiresOutput, persistent}, contains, prefixes};
}

std::vector<Rule> buildRules() {
  std::vector<Rule> table;
  // The bare word "meet" counts only at the start and before a dash or bar: "meet - standup"
  // matches, while "jitsi meet - room" falls through to the Jitsi rule.
  table.push_back(rule("Google Meet", 1.5, false, false, {u"meet.google.com"_s},
                       {u"meet \u2013"_s, u"meet -"_s, u"meet \u2014"_s, u"meet |"_s}));
  table.push_back(rule("Zoom", 1.5, false, false, {u"zoom meeting"_s, u"zoom.us"_s, u"- zoom"_s, u"| zoom"_s}));
  table.push_back(rule("Microsoft Teams", 1.5, false, true,
                       {u"| microsoft teams"_s, u"- microsoft teams"_s, u"teams.microsoft.com"_s, u"teams.live.com"_s},
                       {u"microsoft teams"_s}));
  table.push_back(rule("WhatsApp", 4.0, true, true, {u"whatsapp"_s}));
  table.push_back(rule("Discord", 1.5, false, true, {u"discord"_s}));
  table.push_back(rule("Slack", 3.0, true, true, {u"huddle"_s, u"| slack"_s, u"- slack"_s}, {u"slack"_s}));
  table.push_back(rule("Telegram", 4.0, true, true, {u"telegram"_s}));
  table.push_back(rule("Whereby", 1.5, false, false, {u"whereby"_s}));
  table.push_back(rule("Jitsi Meet", 1.5, false, false, {u"jitsi"_s}));
  table.push_back(rule("Webex", 1.5, false, false, {u"webex"_s}));
  table.push_back(rule("FaceTime", 1.5, false, false, {u"facetime.apple.com"_s}));
  return table;
}

// The order decides between services: only the first rule that matches a title counts.
const std::vector<Rule>& rules() {
  // Built on first use, once even when several threads arrive together. It is not changed
  // afterwards, so pointers to its rules stay valid.
  static const std::vector<Rule> table = buildRules();
  return table;
}

const Rule* firstMatchingRule(const QString& lowercaseTitle) {
  for (const auto& rule : rules())
    if (rule.matches(lowercaseTitle)) return &rule;
  return nullptr;
}

}  // namespace

std::optional<CallServiceMatch> CallServiceMatcher::service(const std::vector<std::string>& titles) {
  std::optional<CallServiceMatch> result;
  for (const auto& title : titles) {
    const Rule* rule = firstMatchingRule(QString::fromStdString(title).toLower());
    if (!rule) continue;
    if (rule->service.persistent) {
      // Only the first persistent match is held: "Discord" then "Zoom Meeting" gives Zoom, while
      // "Discord" then "Telegram" stays Discord.
      if (!result) result = CallServiceMatch{rule->service, title};
      continue;
    }
    return CallServiceMatch{rule->service, title};
  }
  return result;
}

}  // namespace runner
