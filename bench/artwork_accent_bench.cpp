// The artwork accent's pixel count at a common artwork size and at the
// decoder's largest picture: it decides whether the count may run on the loop
// (a 120 Hz frame is 8.3 ms) or must run beside the decode.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/providers/now_playing/card/artwork_accent.h"

namespace {

// A picture with the grain of real artwork: hues and lightness vary across
// it, some pixels grey, some dark, a band half transparent.
std::vector<std::uint8_t> artwork(int size) {
  std::vector<std::uint8_t> pixels(std::size_t(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* p = &pixels[(std::size_t(y) * size + x) * 4];
      const unsigned v = unsigned(x * 7 + y * 13) ^ unsigned(x * y);
      p[0] = std::uint8_t(v);
      p[1] = std::uint8_t(v >> 3);
      p[2] = std::uint8_t(255 - (v >> 5));
      p[3] = y % 16 == 0 ? 100 : 255;
    }
  }
  return pixels;
}

void BM_AccentFromRgba(benchmark::State& state) {
  const auto pixels = artwork(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ui::accentFromRgba(pixels));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_AccentFromRgba)->Arg(600)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
