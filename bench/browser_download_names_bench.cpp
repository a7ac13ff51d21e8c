// One look-up of a browser download's final name, as the transfer watcher
// makes on the loop when an unconfirmed download ends: three profiles, each a
// History of 50 000 downloads, copied and queried in turn; the name is in the
// last one.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "macos/Runner/files/BrowserDownloadNames.h"
#include "tests/runner/files/history_fixture.h"

namespace {

constexpr int kRows = 50'000;
constexpr const char* kPartial = "/home/user/Downloads/Unconfirmed 812.crdownload";

std::vector<runner::DownloadRow> historyRows(const std::string& profile, bool withTheDownload) {
  std::vector<runner::DownloadRow> rows;
  rows.reserve(kRows);
  for (int id = 1; id <= kRows; ++id) {
    const std::string n = std::to_string(id);
    rows.push_back({id, "/home/user/Downloads/Unconfirmed " + n + "-" + profile + ".crdownload",
                    "/home/user/Downloads/file-" + n + ".zip"});
  }
  if (withTheDownload) rows[kRows / 2] = {kRows / 2 + 1, kPartial, "/home/user/Downloads/movie.mp4"};
  return rows;
}

void BM_BrowserDownloadNamesLookup(benchmark::State& state) {
  QTemporaryDir root;
  const auto folders = platform::UserFolders::under(root.path().toStdString());
  const auto chrome = folders.configuration / "Google/Chrome";
  runner::writeHistory(chrome / "Default/History", historyRows("d", false));
  runner::writeHistory(chrome / "Profile 1/History", historyRows("1", false));
  runner::writeHistory(chrome / "Profile 2/History", historyRows("2", true));
  for (auto _ : state) {
    const auto name = runner::BrowserDownloadNames::lookup(folders, kPartial);
    if (!name || *name != "movie.mp4") state.SkipWithError("the download was not found");
    benchmark::DoNotOptimize(name);
  }
}
BENCHMARK(BM_BrowserDownloadNamesLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
