#include <gtest/gtest.h>

#include "platform/location/location_services.h"

namespace platform {
namespace {

TEST(DistanceTest, MeasuresAlongTheEarthsMeanSphere) {
  const Coordinate paris{48.8566, 2.3522};
  const Coordinate london{51.5074, -0.1278};
  EXPECT_NEAR(distanceMeters(paris, london), 343'560, 100);
  EXPECT_DOUBLE_EQ(distanceMeters(paris, paris), 0);
  EXPECT_DOUBLE_EQ(distanceMeters(paris, london), distanceMeters(london, paris));
  // Half the way round, where rounding would otherwise leave the arc's domain.
  EXPECT_NEAR(distanceMeters({0, 0}, {0, 180}), kEarthMeanRadiusMeters * 3.141592653589793, 1);
}

}  // namespace
}  // namespace platform
