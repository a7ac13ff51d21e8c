/*
 * Checks, as tables of cases, how window titles become a call's service and its display title. The
 * matcher goes through a list of titles and returns a service together with the untouched title
 * that matched. The cleaner takes one title, the app's catalog row and possibly the service name,
 * and returns the piece that names the call, or none. The two are tested apart, so the matcher's
 * cases expect full titles and the cleaner's are given their service name directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "macos/Runner/calls/CallCatalog.h"
#include "macos/Runner/calls/CallServiceMatcher.h"
#include "macos/Runner/calls/CallTitleCleaner.h"

namespace runner {
namespace {

// When service is none, title is not compared, so those cases leave it at its default.
struct MatchCase {
  std::string what;
  std::vector<std::string> titles;
  std::optional<std::string> service;  // none: no match
  std::string title = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase. Failures then show the case's name.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.what; }

class ServiceMatcherTest : public testing::TestWithParam<MatchCase> {};

TEST_P(ServiceMatcherTest, FindsServiceAndTitle) {
  const auto& c = GetParam();
  auto match = CallServiceMatcher::service(c.titles);
  if (!c.service) {
    // The message is built only if the expectation fails, which means there is a match, so reading
    // its service name is valid.
    EXPECT_FALSE(match) << c.what << ": matched " << match->service.name;
    return;
  }
  ASSERT_TRUE(match) << c.what;
  EXPECT_EQ(match->service.name, *c.service) << c.what;
  EXPECT_EQ(match->title, c.title) << c.what;
}

// Titles are tried in order and, within one title, the first fitting rule wins. A Teams or
// WhatsApp match is provisional: "Chat | Microsoft Teams" is held while the search goes on, and
// "Meet – abc-defg-hij" then replaces it. A second provisional match does not. A firm match such
// as Meet ends the search at once. "meet- standup" fails because the prefix needs a blank before
// the dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceMatcherTest,
    testing::Values(
        MatchCase{"empty list", {}, std::nullopt},
        MatchCase{"nothing known", {"Inbox (3)", "Weather"}, std::nullopt},
        MatchCase{"case ignored, title kept", {"DESIGN REVIEW | MICROSOFT TEAMS"}, "Microsoft Teams",
                  "DESIGN REVIEW | MICROSOFT TEAMS"},
        MatchCase{"first rule wins within a title", {"Zoom Meeting | Microsoft Teams"}, "Zoom",
                  "Zoom Meeting | Microsoft Teams"},
        MatchCase{"later rules untried for a title", {"Microsoft Teams webex"}, "Microsoft Teams",
                  "Microsoft Teams webex"},
        MatchCase{"persistent yields to later firm", {"Chat | Microsoft Teams", "Meet – abc-defg-hij"},
                  "Google Meet", "Meet – abc-defg-hij"},
        MatchCase{"firm ends the search", {"Meet – abc-defg-hij", "Chat | Microsoft Teams"}, "Google Meet",
                  "Meet – abc-defg-hij"},
        MatchCase{"first provisional stays", {"Chat | Microsoft Teams", "WhatsApp"}, "Microsoft Teams",
                  "Chat | Microsoft Teams"},
        MatchCase{"unmatched titles skipped", {"Inbox", "Discord | #general", "Whereby room"}, "Whereby",
                  "Whereby room"},
        MatchCase{"meet prefix needs the blank", {"meet- standup"}, std::nullopt},
        MatchCase{"meet prefix em dash", {"Meet — Standup"}, "Google Meet", "Meet — Standup"},
        MatchCase{"meet prefix bar", {"Meet | Standup"}, "Google Meet", "Meet | Standup"},
        MatchCase{"meet host anywhere", {"Standup - meet.google.com/abc"}, "Google Meet",
                  "Standup - meet.google.com/abc"},
        MatchCase{"zoom domain", {"Join - zoom.us"}, "Zoom", "Join - zoom.us"},
        MatchCase{"teams personal host", {"teams.live.com/meet/123"}, "Microsoft Teams", "teams.live.com/meet/123"},
        MatchCase{"slack prefix", {"Slack - general"}, "Slack", "Slack - general"},
        MatchCase{"slack huddle", {"Huddle with Ana"}, "Slack", "Huddle with Ana"},
        MatchCase{"jitsi", {"Jitsi Meet | room"}, "Jitsi Meet", "Jitsi Meet | room"},
        MatchCase{"facetime link", {"facetime.apple.com/join"}, "FaceTime", "facetime.apple.com/join"}));

// Compares whole service records, so the timing and flags must come from the rule that matched.
// The leading "(2)" does not hinder the WhatsApp match, and a plain hyphen after "Meet" serves as
// well as the dashes above.
TEST(CallServiceMatcherTest, ServiceTimingComesWithTheMatch) {
  auto match = CallServiceMatcher::service({"(2) WhatsApp"});
  ASSERT_TRUE(match);
  EXPECT_EQ(match->service, (CallService{"WhatsApp", 4.0, true, true}));
  EXPECT_EQ(CallServiceMatcher::service({"Meet - x"})->service, (CallService{"Google Meet", 1.5, false, false}));
}

// An empty serviceName stands for a title without a matched service, and an empty expected for one
// in which no piece names the call.
struct CleanCase {
  std::string what;
  std::string title;
  std::string bundleId;
  std::optional<std::string> serviceName;
  std::optional<std::string> expected;
};

void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.what; }

class TitleCleanerTest : public testing::TestWithParam<CleanCase> {};

TEST_P(TitleCleanerTest, PicksTheCallsTitle) {
  const auto& c = GetParam();
  // The cleaner needs the app's catalog row, so an identifier without one ends the case before the
  // row is read.
  auto app = CallAppCatalog::app(c.bundleId);
  ASSERT_TRUE(app) << c.bundleId;
  EXPECT_EQ(CallTitleCleaner::clean(c.title, *app, c.serviceName), c.expected) << c.what;
}

const std::string kZoom = "us.zoom.xos";
const std::string kSlack = "com.tinyspeck.slackmacgap";
const std::string kWhatsApp = "net.whatsapp.WhatsApp";
const std::string kChrome = "com.google.Chrome";

// A leading count is removed, the title is split at bars and at dashes with blanks around them,
// and the first piece that is not noise, an app alias or the service name wins. "(12) Alice –
// WhatsApp" becomes "Alice" and "WhatsApp", giving "Alice". "abc-defg-hij" stays whole for want of
// blanks. "Whereby | Room 5" gives "Room 5" when Whereby is the service, but "Whereby" when no
// service is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleCleanerTest,
    testing::Values(
        CleanCase{"app name only", "Zoom", kZoom, std::nullopt, std::nullopt},
        CleanCase{"app name any case", "ZOOM", kZoom, std::nullopt, std::nullopt},
        CleanCase{"executable name", "zoom.us", kZoom, std::nullopt, std::nullopt},
        CleanCase{"name dropped", "Weekly sync - Zoom", kZoom, std::nullopt, "Weekly sync"},
        CleanCase{"noise dropped", "Zoom Meeting | Zoom Workplace | Roadmap", kZoom, std::nullopt, "Roadmap"},
        CleanCase{"only noise and aliases", "Microphone recording | Chat | People | Teams", kZoom, std::nullopt,
                  std::nullopt},
        CleanCase{"another app's alias", "Teams | Design review", kSlack, std::nullopt, "Design review"},
        CleanCase{"unread count", "(12) Alice – WhatsApp", kWhatsApp, std::nullopt, "Alice"},
        CleanCase{"unread count, other numerals", "(\u0661\u0662)  Bob", kWhatsApp, std::nullopt, "Bob"},
        CleanCase{"empty parentheses count as numeric", "() Bob", kWhatsApp, std::nullopt, "Bob"},
        CleanCase{"parenthesised text stays", "(3a) Bob - WhatsApp", kWhatsApp, std::nullopt, "(3a) Bob"},
        CleanCase{"hyphen inside a word", "Meet - abc-defg-hij", kChrome, "Google Meet", "abc-defg-hij"},
        CleanCase{"en dash without blanks", "Standup\u2013notes", kZoom, std::nullopt, "Standup\u2013notes"},
        CleanCase{"em dash", "Google Meet \u2014 Standup", kChrome, "Google Meet", "Standup"},
        CleanCase{"service name rejected", "Whereby | Room 5", kChrome, "Whereby", "Room 5"},
        CleanCase{"service name is not an alias", "Whereby | Room 5", kChrome, std::nullopt, "Whereby"},
        CleanCase{"pieces trimmed, case kept", " \n Huddle  |   Project X  \t", kSlack, std::nullopt, "Project X"},
        CleanCase{"empty pieces skipped", "WhatsApp -  - Alice", kWhatsApp, std::nullopt, "Alice"},
        CleanCase{"empty title", "   ", kZoom, std::nullopt, std::nullopt}));

TEST(CallTitleCleanerTest, WebAppRowRejectsItsOwnName) {
  // The ending "xyz" is arbitrary: the catalog makes a row for such identifiers with the general
  // name "Web app". That name must be rejected like an ordinary app's, leaving "Sprint call".
  auto webApp = CallAppCatalog::app("com.google.Chrome.app.xyz");
  ASSERT_TRUE(webApp);
  EXPECT_EQ(CallTitleCleaner::clean("Web app - Sprint call", *webApp, std::nullopt), "Sprint call");
}

}  // namespace
}  // namespace runner
