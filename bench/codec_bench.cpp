// Encodes and decodes one call event as it crosses the call-activity channel,
// with the app's icon as a 96 by 96 PNG: the largest message the panel sees
// at call start.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <algorithm>
#include <cstdint>
#include <QImage>
#include <QPainter>

#include "toolkit/foundation/standard_codec.h"

namespace {

tk::Bytes makeIconPng() {
  QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xff2d8cff));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(4, 4, 88, 88), 22, 22);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(22, 32, 36, 32), 6, 6);
  painter.drawEllipse(QPointF(68, 48), 10, 12);
  painter.end();
  // Real app icons are shaded and textured, so their PNGs do not shrink to a
  // flat drawing's size; a fixed grain over the shape gives a comparable size.
  std::uint32_t seed = 0x2545F491u;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) != 255) continue;
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      const int shade = (x + y) / 8;
      row[x] = qRgb(std::clamp(qRed(row[x]) - shade + grain, 0, 255),
                    std::clamp(qGreen(row[x]) - shade + grain, 0, 255),
                    std::clamp(qBlue(row[x]) - shade / 2 + grain, 0, 255));
    }
  }

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(png.begin(), png.end());
}

tk::Value makeCallEvent() {
  return tk::mapOf({
      {"id", "zoom-8841-1709283600"},
      {"appId", "us.zoom.xos"},
      {"appName", "Zoom"},
      {"title", "Weekly design review"},
      {"state", "inCall"},
      {"video", true},
      {"connectedAtMs", std::int64_t{1709283600123}},
      {"actions", tk::ValueList{"open"}},
      {"icon", makeIconPng()},
  });
}

void BM_CallEventEncodeDecode(benchmark::State& state) {
  const tk::Value event = makeCallEvent();
  const std::size_t messageSize = tk::StandardCodec::encode(event).size();
  for (auto _ : state) {
    tk::Bytes encoded = tk::StandardCodec::encode(event);
    auto decoded = tk::StandardCodec::decode(encoded);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(messageSize));
  state.counters["message_bytes"] = static_cast<double>(messageSize);
}
BENCHMARK(BM_CallEventEncodeDecode);

// A map whose two equal keys are lists nested `depth` deep: ordering the keys
// as they are decoded must cost time in proportion to the message's size.
void BM_DecodeEqualNestedListKeys(benchmark::State& state) {
  tk::Value key = std::int32_t{5};
  for (int i = 0; i < state.range(0); ++i) key = tk::ValueList{key};
  tk::Bytes entry = tk::StandardCodec::encode(tk::ValueList{key, std::int32_t{7}});
  entry.erase(entry.begin(), entry.begin() + 2);  // the outer list's type and count
  tk::Bytes message{13, 2};
  message.insert(message.end(), entry.begin(), entry.end());
  message.insert(message.end(), entry.begin(), entry.end());
  for (auto _ : state) {
    auto decoded = tk::StandardCodec::decode(message);
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["message_bytes"] = static_cast<double>(message.size());
}
BENCHMARK(BM_DecodeEqualNestedListKeys)->Arg(8)->Arg(24)->Arg(40)->Arg(63);

}  // namespace

BENCHMARK_MAIN();
