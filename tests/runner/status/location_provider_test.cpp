/*
 * Drives the location provider with simulated location services on a manual scheduler, so fixes,
 * geocode answers and failures come exactly when a test gives them. A started provider with access
 * asks for a position, reports the fix to its listeners, has it geocoded and reports it again if a
 * name comes back. Retries and polls wait for the test to advance the scheduler. The services
 * count requests, geocodes and prompts, which shows how often the provider asked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "macos/Runner/status/LocationProvider.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using platform::Coordinate;
using platform::LocationAuthorization;
using platform::Placemark;

// One notification as the listener heard it. The defaulted comparison lets tests compare whole
// vectors, and so the order and number of calls as well as their contents.
struct Call {
  Coordinate coordinate;
  std::optional<std::string> placeName;
  friend bool operator==(const Call&, const Call&) = default;
};

class LocationProviderTest : public testing::Test {
 protected:
  // The provider is left unstarted, so a test can still change the authorization first. The
  // listener is added here so that it hears the very first fix.
  void SetUp() override {
    location.setAuthorization(LocationAuthorization::authorizedAlways);
    provider.addListener([this](const Coordinate& c, const std::optional<std::string>& name) {
      calls.push_back({c, name});
    });
  }

  // Each of the next two members is given the ones before it, so this order of declaration
  // matters.
  tk::ManualScheduler scheduler;
  platform::SimulatedLocationServices location{scheduler};
  LocationProvider provider{location, scheduler};
  std::vector<Call> calls;
  const Coordinate paris{48.8566, 2.3522};
};

TEST_F(LocationProviderTest, EachFixIsHeardAtOnceAndAgainWithItsName) {
  provider.start();
  EXPECT_EQ(location.pendingRequestCount(), 1);
  location.answerRequests({{0, 0}, paris});  // the last location counts
  EXPECT_EQ(calls, (std::vector<Call>{{paris, std::nullopt}}));
  location.answerGeocodes(std::vector<Placemark>{Placemark{"Paris", "Paris"}});
  EXPECT_EQ(calls, (std::vector<Call>{{paris, std::nullopt}, {paris, "Paris"}}));

  // Half an hour later, the same town.
  scheduler.advance(LocationProvider::kPollInterval);
  location.answerRequests({paris});
  location.answerGeocodes(std::vector<Placemark>{platform::SimulatedLocationServices::town("Paris")});
  EXPECT_EQ(calls.size(), 4u);
  // The name learned in the first round goes out with the new fix at once. The geocode's answer is
  // then reported as well, though nothing has changed.
  EXPECT_EQ(calls[2], (Call{paris, "Paris"}));
  EXPECT_EQ(calls[3], (Call{paris, "Paris"}));
}

TEST_F(LocationProviderTest, NamesTheLocalityElseTheAreaElseNothing) {
  struct Case {
    const char* name;
    // No value stands for a failed geocode, an empty vector for one that found nothing.
    std::optional<std::vector<Placemark>> answer;
    std::optional<std::string> placeName;
  };
  const std::vector<Case> cases{
      {"locality", std::vector<Placemark>{{"Paris", "Paris"}}, "Paris"},
      {"area", std::vector<Placemark>{{std::nullopt, "Hauts-de-Seine"}}, "Hauts-de-Seine"},
      {"first placemark only", std::vector<Placemark>{{std::nullopt, std::nullopt}, {"Lyon", std::nullopt}}, std::nullopt},
      {"no placemark", std::vector<Placemark>{}, std::nullopt},
      {"an error", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Every case gets its own provider, since a name remembered from an earlier case would show up
    // in the next.
    tk::ManualScheduler local;
    platform::SimulatedLocationServices services{local};
    services.setAuthorization(LocationAuthorization::authorizedAlways);
    LocationProvider fresh(services, local);
    std::vector<Call> heard;
    fresh.addListener([&](const Coordinate& coordinate, const std::optional<std::string>& name) {
      heard.push_back({coordinate, name});
    });
    fresh.start();
    services.answerRequests({paris});
    services.answerGeocodes(c.answer);
    // The bare fix is one call and a name adds a second. With Lyon only in the second placemark
    // there is no name, so one call.
    EXPECT_EQ(heard.size(), c.placeName ? 2u : 1u) << c.name;
    EXPECT_EQ(fresh.latestPlaceName(), c.placeName) << c.name;
  }
}

TEST_F(LocationProviderTest, RetriesEveryThirtySecondsUntilTheFirstFixOnly) {
  provider.start();
  location.failRequests();
  scheduler.advance(LocationProvider::kFirstFixRetryDelay - tk::seconds(1));
  EXPECT_EQ(location.requestCount(), 1);
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(location.requestCount(), 2);
  location.failRequests();
  scheduler.advance(LocationProvider::kFirstFixRetryDelay);
  EXPECT_EQ(location.requestCount(), 3);
  location.answerRequests({paris});

  // With a position known a failure waits for the half-hourly poll.
  scheduler.advance(LocationProvider::kPollInterval - LocationProvider::kFirstFixRetryDelay * 2);
  // Two retry delays had passed already, so the advance above ends exactly one poll interval after
  // start(), when the poll is due.
  const int before = location.requestCount();
  location.failRequests();
  // Long enough for two retries, had the failure set any off.
  scheduler.advance(LocationProvider::kFirstFixRetryDelay * 2);
  EXPECT_EQ(location.requestCount(), before);
}

TEST_F(LocationProviderTest, WithoutAccessNothingIsAskedUntilItIsGranted) {
  location.setAuthorization(LocationAuthorization::denied);
  provider.start();
  provider.start();
  EXPECT_EQ(location.requestCount(), 0);
  EXPECT_FALSE(provider.isPolling());
  scheduler.advance(LocationProvider::kPollInterval * 2);
  EXPECT_EQ(location.requestCount(), 0);
  EXPECT_TRUE(calls.empty());

  // Neither start() nor the scheduler runs again here: the grant alone sets off the request and
  // the polling.
  location.setAuthorization(LocationAuthorization::authorizedAlways);
  EXPECT_EQ(location.requestCount(), 1);
  EXPECT_TRUE(provider.isPolling());
}

TEST_F(LocationProviderTest, TheFirstStartAsksOnceAndPromptsOnce) {
  location.setAuthorization(LocationAuthorization::notDetermined);
  location.setPromptAnswer(LocationAuthorization::authorizedAlways);
  provider.start();
  provider.start();
  EXPECT_EQ(location.promptCount(), 1);
  // The second start() and the grant from the prompt must not add requests of their own.
  EXPECT_EQ(location.requestCount(), 1);
}

TEST_F(LocationProviderTest, ANewFixCancelsTheRunningGeocode) {
  provider.start();
  location.answerRequests({paris});
  EXPECT_EQ(location.pendingGeocodeCount(), 1);
  const Coordinate lyon{45.764, 4.8357};
  location.moveTo(lyon);
  // One pending geocode alone could still be the Paris one. The count of two shows that Lyon's was
  // sent and Paris's dropped.
  EXPECT_EQ(location.pendingGeocodeCount(), 1);
  EXPECT_EQ(location.geocodeCount(), 2);
  location.answerGeocodes(std::vector<Placemark>{{"Lyon", std::nullopt}});
  // Only the newest fix is named.
  EXPECT_EQ(calls, (std::vector<Call>{{paris, std::nullopt}, {lyon, std::nullopt}, {lyon, "Lyon"}}));
}

}  // namespace
}  // namespace runner
