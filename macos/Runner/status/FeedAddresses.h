#pragma once

#include <QUrl>

namespace runner {

// Where the status sources fetch from: scheme, host and port of each service.
// The paths and queries are the sources' own. The program uses the public
// services; the demo and tests point them at a server of their own.
struct FeedAddresses {
  QUrl forecast{QStringLiteral("https://api.open-meteo.com")};
  QUrl earthquakes{QStringLiteral("https://earthquake.usgs.gov")};
  QUrl disasters{QStringLiteral("https://www.gdacs.org")};
};

}  // namespace runner
