/*
 * Runs QtHttpClient against a CannedHttpServer on the same thread and checks whether a request
 * ends as a body, a failure or a cancel. Both sides need Qt's events and results come out through
 * the manual scheduler, so a test starts a request and then pumps the two together until the
 * callback has run. The stall test moves the scheduler's clock by hand instead, so a minute's wait
 * costs no real time.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/http/canned_http_server.h"
#include "platform/http/http_client.h"
#include "platform/http/qt_event_pump.h"

namespace platform {
namespace {

using Outcome = HttpResult::Outcome;
using Delivery = CannedHttpServer::Reply::Delivery;

class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApp();
    ASSERT_TRUE(server.listen());
  }

  QUrl at(const char* path) {
    QUrl url = server.baseAddress();
    url.setPath(QLatin1String(path));
    return url;
  }

  // Waits for the callback to fill the local result. If it has not run within pumpUntil's default
  // of ten real seconds, the answer is nullopt, which callers turn into a test failure with
  // ASSERT_TRUE.
  std::optional<HttpResult> fetch(const QUrl& url) {
    std::optional<HttpResult> result;
    task = client.get(url, [&](const HttpResult& r) { result = r; });
    testing_support::pumpUntil(scheduler, [&] { return result.has_value(); });
    return result;
  }

  // Declared before `scoped` and `client`, which are constructed from it: members are destroyed in
  // reverse order, so the scheduler goes last.
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  CannedHttpServer server;
  QtHttpClient client{scheduler};
  std::shared_ptr<HttpTask> task;
};

TEST_F(HttpClientTest, TellsBodiesFailuresAndCancelsApart) {
  // One byte over the limit, the smallest body that has to be refused.
  const QByteArray oversized(QtHttpClient::kMaxBodyBytes + 1, 'x');
  struct Case {
    const char* name;
    CannedHttpServer::Reply reply;
    Outcome outcome;
    QByteArray body;
  };
  const std::vector<Case> cases{
      {"ok", {200, R"({"a":1})"}, Outcome::body, R"({"a":1})"},
      // The status is not looked at: an error page is a body.
      {"server error", {500, R"({"error":true})"}, Outcome::body, R"({"error":true})"},
      {"not found", {404, "missing"}, Outcome::body, "missing"},
      {"empty", {200, ""}, Outcome::body, ""},
      {"cut off", {200, QByteArray(4000, 'y'), Delivery::cutOff}, Outcome::failed, {}},
      {"oversized", {200, oversized}, Outcome::failed, {}},
  };
  for (const Case& c : cases) {
    server.setReply(QStringLiteral("/feed"), c.reply);
    const auto result = fetch(at("/feed"));
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->outcome, c.outcome) << c.name;
    EXPECT_EQ(result->body, c.body) << c.name;
  }
  // The query reaches the server as written.
  server.clearRequests();
  QUrl url = at("/feed");
  url.setQuery(QStringLiteral("a=1.5&b=x,y"));
  fetch(url);
  // Exactly one entry, because the six fetches of the loop were cleared. The comma must arrive as
  // it is, not percent-encoded.
  EXPECT_EQ(server.requests(), std::vector<QByteArray>{"/feed?a=1.5&b=x,y"});
}

TEST_F(HttpClientTest, ANoServerIsAFailure) {
  QUrl url;
  {
    // The inner scope ends the server before the request is made, so the URL names a port that
    // nothing listens on any more.
    CannedHttpServer gone;
    ASSERT_TRUE(gone.listen());
    url = gone.baseAddress();
  }
  const auto result = fetch(url);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, Outcome::failed);
}

TEST_F(HttpClientTest, ACancelledRequestSaysSoOnTheLoopOnce) {
  server.setReply(QStringLiteral("/held"), {200, "late", Delivery::held});
  std::vector<HttpResult> results;
  auto held = client.get(at("/held"), [&](const HttpResult& r) { results.push_back(r); });
  // Cancelling only after the request has arrived makes sure that a transfer under way is
  // cancelled, not one still waiting to be sent.
  ASSERT_TRUE(testing_support::pumpUntil(scheduler, [&] { return server.requests().size() == 1; }));
  held->cancel();
  EXPECT_TRUE(results.empty());  // never inside the call
  scheduler.runPending();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, Outcome::cancelled);
  // A late answer and a second cancel change nothing.
  server.releaseHeld();
  held->cancel();
  // That no call comes cannot be waited for as a condition, so events run for a fixed stretch of
  // real time.
  testing_support::pumpFor(scheduler, std::chrono::milliseconds(100));
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(HttpClientTest, AStalledTransferFailsAfterAMinute) {
  server.setReply(QStringLiteral("/held"), {200, "late", Delivery::held});
  std::optional<HttpResult> result;
  task = client.get(at("/held"), [&](const HttpResult& r) { result = r; });
  ASSERT_TRUE(testing_support::pumpUntil(scheduler, [&] { return server.requests().size() == 1; }));
  // Tests both sides of the limit: one millisecond short of it the request is still open, and the
  // next millisecond fails it. The wait above takes real time only and does not use up any of the
  // limit.
  scheduler.advance(QtHttpClient::kStallTimeout - tk::milliseconds(1));
  EXPECT_FALSE(result);
  scheduler.advance(tk::milliseconds(1));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, Outcome::failed);
}

}  // namespace
}  // namespace platform
