/*
 * Exercises LoadedHttpClient, which gets its working client from a separately built library. With
 * the default module a request is answered by a local canned server. With a path that yields no
 * client, requests still complete through the scheduler, as failures, and the reason goes to the
 * logger once. Both tests share a `fetch` that also checks that no result arrives inside the call.
 */
#include "platform/http/loaded_http_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>

#include "platform/http/canned_http_server.h"
#include "platform/http/qt_event_pump.h"
#include "support/written_file.h"

namespace platform {
namespace {

class LoadedHttpClientTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApp(); }

  // Takes the interface, not the loaded class. The check straight after `get` matters most for a
  // client without a module: it could fail at once, but must still wait for the loop.
  std::optional<HttpResult> fetch(HttpClient& client, const QUrl& url) {
    std::optional<HttpResult> result;
    client.get(url, [&](const HttpResult& r) { result = r; });
    // Never inside the call.
    EXPECT_FALSE(result.has_value());
    testing_support::pumpUntil(scheduler, [&] { return result.has_value(); });
    return result;
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  MemoryLogger logger;
};

TEST_F(LoadedHttpClientTest, TheModuleBesideTheProgramAnswersRequests) {
  CannedHttpServer server;
  ASSERT_TRUE(server.listen());
  QUrl url = server.baseAddress();
  url.setPath(QStringLiteral("/feed"));
  server.setReply(url.path(), {200, R"({"a":1})"});

  // No path is given, so the client looks for the module in its default place; the test needs the
  // built module to be there.
  LoadedHttpClient client(scheduler, &logger);
  const auto result = fetch(client, url);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->isBody());
  EXPECT_EQ(result->body, R"({"a":1})");
  EXPECT_TRUE(logger.lines().empty());
}

// Without a usable module every request fails, and the log says why once.
TEST_F(LoadedHttpClientTest, WithoutItsModuleEveryRequestFailsWithOneLine) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString notAModule = folder.filePath("not-a-module.so");
  ASSERT_TRUE(testing_support::writeFile(notAModule, "text"));
  struct Case {
    const char* name;
    QString path;
  };
  const Case cases[] = {
      {"missing", folder.filePath("absent.so")},
      {"not a library", notAModule},
      // A library, but not the module: it makes no client.
      {"another library", QStringLiteral("libc.so.6")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The logger is shared by the cases, so the lines of the case before have to go or the counts
    // below would add up.
    logger.clear();
    LoadedHttpClient client(scheduler, &logger, c.path);
    // Two requests on one client: a line logged per request would show up as a count of two.
    for (int request = 0; request < 2; ++request) {
      const auto result = fetch(client, QUrl(QStringLiteral("http://127.0.0.1:9/feed")));
      ASSERT_TRUE(result);
      EXPECT_EQ(result->outcome, HttpResult::Outcome::failed);
    }
    // The first check finds the reason by its prefix, the second makes sure that nothing else was
    // logged beside it.
    ASSERT_EQ(logger.count("HTTP: unavailable, ", true), 1u);
    EXPECT_EQ(logger.lines().size(), 1u);
  }
}

}  // namespace
}  // namespace platform
