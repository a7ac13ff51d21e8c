/*
 * Checks how the identifier of an audio process is turned into a known call app. The parameterized
 * cases go through `resolve()`, which trims blanks and leads helper processes back to their app.
 * The plain tests cover the exact look-up and the table behind it, so a changed row or a looser
 * match shows up here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "macos/Runner/calls/CallCatalog.h"

namespace runner {
namespace {

struct ResolveCase {
  std::string input;
  std::optional<std::string> bundleId;  // none: no app
  std::string name = {};
};

// GoogleTest finds this by argument type and prints the input in failure messages. It has to stay
// in the namespace of `ResolveCase`.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, MapsAudioProcessToCatalogApp) {
  const auto& c = GetParam();
  auto app = CallAppCatalog::resolve(c.input);
  if (!c.bundleId) {
    // The streamed part is evaluated only when the expectation fails, which means that `app` holds
    // a value and may be dereferenced.
    EXPECT_FALSE(app) << "resolved to " << app->bundleId;
    return;
  }
  ASSERT_TRUE(app);
  EXPECT_EQ(app->bundleId, *c.bundleId);
  EXPECT_EQ(app->name, c.name);
}

// A helper ending is cut off with all that follows it, and the rest must equal a row.
// "com.google.Chrome.helper.Renderer" gives "com.google.Chrome", while
// "com.example.Recorder.helper" leaves an identifier that the table doesn't have and so gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTest,
    testing::Values(
        ResolveCase{"com.apple.Safari", "com.apple.Safari", "Safari"},
        // Case-sensitive: no ".helper" either, so nothing.
        ResolveCase{"com.apple.safari", std::nullopt},
        ResolveCase{"com.apple.WebKit.GPU", "com.apple.Safari", "Safari"},
        ResolveCase{"com.apple.WebKit.WebContent", "com.apple.Safari", "Safari"},
        ResolveCase{"com.apple.avconferenced", "com.apple.FaceTime", "FaceTime"},
        ResolveCase{"com.google.Chrome.helper", "com.google.Chrome", "Google Chrome"},
        ResolveCase{"com.google.Chrome.helper.Renderer", "com.google.Chrome", "Google Chrome"},
        ResolveCase{"com.google.Chrome.Helper", "com.google.Chrome", "Google Chrome"},
        ResolveCase{"us.zoom.xos.Helper", "us.zoom.xos", "Zoom"},
        // Rows match by equality only: the canary is its own app.
        ResolveCase{"com.google.Chrome.canary", "com.google.Chrome.canary", "Google Chrome Canary"},
        ResolveCase{"com.google.Chrome.canary.helper", "com.google.Chrome.canary", "Google Chrome Canary"},
        // A web app keeps its whole identifier, even one ending in ".helper".
        ResolveCase{"com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan",
                    "com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan", "Web app"},
        ResolveCase{"company.thebrowser.Browser.app.meet.helper", "company.thebrowser.Browser.app.meet.helper",
                    "Web app"},
        ResolveCase{"  com.hnc.Discord\t", "com.hnc.Discord", "Discord"},
        ResolveCase{"\u00a0com.hnc.Discord\u3000", "com.hnc.Discord", "Discord"},
        ResolveCase{"   ", std::nullopt},
        ResolveCase{"", std::nullopt},
        // Line breaks are not blanks here.
        ResolveCase{"com.hnc.Discord\n", std::nullopt},
        ResolveCase{"com.example.Recorder.helper", std::nullopt},
        ResolveCase{".helper", std::nullopt}));

TEST(CallAppCatalogTest, LookupIsExactAndWebAppRowIsMadeUp) {
  // Tied to the row order: inserting a row before Safari moves it away from index 19.
  EXPECT_EQ(CallAppCatalog::app("com.apple.Safari"), CallAppCatalog::apps()[19]);
  EXPECT_FALSE(CallAppCatalog::app("com.apple.safari"));
  // Trimming and helper resolution belong to resolve(), not to the plain look-up.
  EXPECT_FALSE(CallAppCatalog::app(" com.hnc.Discord"));
  EXPECT_FALSE(CallAppCatalog::app("com.google.Chrome.helper"));
  // Prefix tests are case-sensitive too.
  EXPECT_FALSE(CallAppCatalog::app("com.google.chrome.app.x"));

  // No row has this identifier. The entry is made on the spot: the identifier is kept whole and
  // the name is the general "Web app".
  const CallApp expected{"com.brave.Browser.app.abc", "Web app", CallAppKind::browser, {}, 1.5, false, true};
  EXPECT_EQ(CallAppCatalog::app("com.brave.Browser.app.abc"), expected);
}

TEST(CallAppCatalogTest, TableRowsAreDistinctAndAliasesLowercase) {
  const auto& apps = CallAppCatalog::apps();
  // Adding or removing a row means changing this number as well.
  ASSERT_EQ(apps.size(), 23u);
  for (std::size_t i = 0; i < apps.size(); ++i) {
    // Looks up each row by its own identifier. If an earlier row had the same identifier but other
    // values, that row would come back and the comparison would fail.
    EXPECT_EQ(CallAppCatalog::app(apps[i].bundleId), apps[i]) << "row " << i + 1 << " is shadowed";
    for (const auto& alias : apps[i].aliases)
      for (char c : alias) EXPECT_FALSE(c >= 'A' && c <= 'Z') << apps[i].bundleId << " alias " << alias;
  }
  const auto slack = CallAppCatalog::app("com.tinyspeck.slackmacgap");
  ASSERT_TRUE(slack);
  // The Slack cases of the tracker tests rest on these values: with output from 2.0 s and a
  // sustain of 3.0 s, the call starts at 5.0 s.
  EXPECT_EQ(slack->startSustain, 3.0);
  EXPECT_TRUE(slack->requiresOutput);
  EXPECT_FALSE(slack->titleNamesTheCall);
  EXPECT_EQ(CallAppCatalog::app("org.mozilla.firefox")->aliases,
            (std::vector<std::string>{"firefox", "mozilla firefox"}));
}

}  // namespace
}  // namespace runner
