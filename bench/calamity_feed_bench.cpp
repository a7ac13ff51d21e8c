// Parses and filters a disaster feed of 5 000 events, the size of a busy
// GDACS list, around a reference position: every alert level and event type,
// near and far, with the odd malformed feature. This is the work one poll
// hands to the pool.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "macos/Runner/status/CalamityFeedParser.h"

namespace {

constexpr int kFeatures = 5'000;
const platform::Coordinate kReference{35.6762, 139.6503};

QByteArray gdacsFeed() {
  const char* levels[] = {"Green", "Orange", "Red", "Green"};
  const char* types[] = {"EQ", "TC", "FL", "VO", "WF", "DR", "XX"};
  QJsonArray features;
  for (int i = 0; i < kFeatures; ++i) {
    // Spread over a band of about 2 000 km around the reference.
    const double latitude = kReference.latitude + ((i * 37) % 200 - 100) * 0.09;
    const double longitude = kReference.longitude + ((i * 53) % 200 - 100) * 0.09;
    QJsonObject properties{{"eventtype", types[i % 7]},
                           {"eventid", 1'000'000 + i},
                           {"episodeid", i},
                           {"alertlevel", levels[i % 4]},
                           {"country", "Japan"},
                           {"name", QStringLiteral("Event %1 in the region").arg(i)},
                           {"description", QStringLiteral("A longer description of event %1").arg(i)},
                           {"fromdate", "2024-03-01T00:00:00"},
                           {"todate", "2024-03-02T00:00:00"}};
    QJsonValue geometry = QJsonObject{{"type", "Point"}, {"coordinates", QJsonArray{longitude, latitude}}};
    if (i % 97 == 0) geometry = QJsonObject{{"type", "Polygon"}, {"coordinates", QJsonArray{QJsonArray{1, 2}}}};
    features.append(QJsonObject{{"type", "Feature"}, {"properties", properties}, {"geometry", geometry}});
  }
  return QJsonDocument(QJsonObject{{"type", "FeatureCollection"}, {"features", features}})
      .toJson(QJsonDocument::Compact);
}

void BM_CalamityFeedParse(benchmark::State& state) {
  const QByteArray body = gdacsFeed();
  std::size_t alerts = 0;
  for (auto _ : state) {
    const auto parsed = runner::CalamityFeedParser::parseGdacs(body, kReference);
    alerts = parsed.size();
    benchmark::DoNotOptimize(parsed.data());
  }
  state.counters["alerts"] = static_cast<double>(alerts);
  state.counters["bodyKiB"] = body.size() / 1024.0;
  state.SetItemsProcessed(state.iterations() * kFeatures);
}
BENCHMARK(BM_CalamityFeedParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
