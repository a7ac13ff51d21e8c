// Encodes and decodes one call event as it crosses the call-activity channel,
// with the app's icon as a 96 by 96 PNG: the largest message the panel sees
// at call start.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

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

// The yardstick for encoding: the same wire format written the plain way, in
// one pass into a buffer that grows as it goes (a byte at a time, blobs
// appended). Any encoder of ours should cost no more than this on any message.
class OnePassEncoder {
 public:
  tk::Bytes encode(const tk::Value& value) {
    out_.clear();
    write(value);
    return std::move(out_);
  }

 private:
  void size(std::size_t n) {
    if (n < 254) {
      out_.push_back(static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
      out_.push_back(254);
      scalar(static_cast<std::uint16_t>(n));
    } else {
      out_.push_back(255);
      scalar(static_cast<std::uint32_t>(n));
    }
  }
  template <typename T>
  void scalar(T v) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    out_.insert(out_.end(), raw, raw + sizeof(T));
  }
  void write(const tk::Value& value) {
    std::visit(
        [this](const auto& item) {
          using T = std::decay_t<decltype(item)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            out_.push_back(0);
          } else if constexpr (std::is_same_v<T, bool>) {
            out_.push_back(item ? 1 : 2);
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            out_.push_back(3);
            scalar(item);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            out_.push_back(4);
            scalar(item);
          } else if constexpr (std::is_same_v<T, double>) {
            out_.push_back(6);
            while (out_.size() % 8 != 0) out_.push_back(0);
            scalar(item);
          } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, tk::Bytes>) {
            out_.push_back(std::is_same_v<T, std::string> ? 7 : 8);
            size(item.size());
            out_.insert(out_.end(), item.begin(), item.end());
          } else if constexpr (std::is_same_v<T, tk::ValueList>) {
            out_.push_back(12);
            size(item.size());
            for (const tk::Value& element : item) write(element);
          } else {
            out_.push_back(13);
            size(item.size());
            for (const auto& [key, element] : item) {
              write(key);
              write(element);
            }
          }
        },
        value.storage());
  }

  tk::Bytes out_;
};

// The two shapes of message that pull an encoder in opposite directions: the
// call event is a few values around a large icon (one allocation sized up
// front wins), the transfer list is many small values (walking the tree twice
// to size the buffer loses).
tk::Value makeTransferList(int count) {
  tk::ValueList transfers;
  for (int i = 0; i < count; ++i) {
    tk::ValueMap transfer;
    transfer.emplace("id", std::int32_t{i});
    transfer.emplace("name", "report-" + std::to_string(i) + ".pdf");
    transfer.emplace("progress", 0.25 + i % 4 * 0.125);
    transfer.emplace("done", i % 3 == 0);
    transfers.emplace_back(std::move(transfer));
  }
  return transfers;
}

enum Encoder { kStandard, kOnePass };

void encodeRows(benchmark::State& state, const tk::Value& message) {
  OnePassEncoder onePass;
  const std::size_t messageSize = tk::StandardCodec::encode(message).size();
  for (auto _ : state) {
    tk::Bytes encoded = state.range(0) == kStandard ? tk::StandardCodec::encode(message) : onePass.encode(message);
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetLabel(state.range(0) == kStandard ? "standard" : "one pass");
  state.counters["message_bytes"] = static_cast<double>(messageSize);
}

void BM_EncodeCallEvent(benchmark::State& state) { encodeRows(state, makeCallEvent()); }
BENCHMARK(BM_EncodeCallEvent)->Arg(kStandard)->Arg(kOnePass);

void BM_EncodeSmallMaps(benchmark::State& state) { encodeRows(state, makeTransferList(static_cast<int>(state.range(1)))); }
BENCHMARK(BM_EncodeSmallMaps)->ArgsProduct({{kStandard, kOnePass}, {10, 100, 1000}});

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
