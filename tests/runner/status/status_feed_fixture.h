#pragma once

#include <gtest/gtest.h>

#include "macos/Runner/status/LocationProvider.h"
#include "platform/http/canned_http_server.h"
#include "platform/http/http_client.h"
#include "platform/http/qt_event_pump.h"
#include "platform/location/location_services.h"
#include "runner/status_stream_fixture.h"

namespace runner::testing_support {

// A stream fed over HTTP from a canned server on 127.0.0.1, with a location
// provider whose position the test gives.
class StatusFeedTest : public StatusStreamTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(serverListens);
    location.setAuthorization(platform::LocationAuthorization::authorizedAlways);
  }

  // The provider's first fix (it starts when a source listens).
  void fix(const platform::Coordinate& position) {
    location.answerRequests({position});
    scheduler.runPending();
  }
  bool pumpUntil(const std::function<bool()>& condition) {
    return ::testing_support::pumpUntil(scheduler, condition);
  }
  // Lets replies and parses finish, for checking that nothing arrives.
  void settle() { ::testing_support::pumpFor(scheduler, std::chrono::milliseconds(150)); }

  const bool qtReady = (::testing_support::qtApp(), true);
  platform::CannedHttpServer server;
  // Before any source takes the server's address.
  const bool serverListens = server.listen();
  platform::QtHttpClient http{scheduler};
  platform::SimulatedLocationServices location{scheduler};
  LocationProvider provider{location, scheduler};
};

}  // namespace runner::testing_support
