#include "macos/Runner/support/SystemLogWatcher.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace runner {

namespace {

constexpr double kMaxRestartDelaySeconds = 30;

// Strict UTF-8: output that does not decode counts as absent.
std::optional<std::string> decodeUtf8(const char* data, std::size_t size) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(QByteArrayView(data, qsizetype(size)));
  if (decoder.hasError()) return std::nullopt;
  return std::string(data, size);
}

QByteArrayView bytesView(const tk::Bytes& bytes) {
  return QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

}  // namespace

SystemLogWatcher::SystemLogWatcher(Config config, const platform::SystemLogTool& tool, tk::Scheduler& scheduler)
    : config_(std::move(config)), tool_(tool), scheduler_(scheduler) {}

SystemLogWatcher::~SystemLogWatcher() { stop(); }

void SystemLogWatcher::start(Sink sink) {
  eventSink_ = std::move(sink);
  if (started_) return;
  started_ = true;
  restartAttempt_ = 0;
  launch();
}

void SystemLogWatcher::stop() {
  started_ = false;
  eventSink_ = nullptr;
  // A delayed launch left pending would run into a later start's processes.
  restartTimer_.cancel();
  backfillProcess_.reset();
  backfillLines_.clear();
  teardownStream();
}

std::optional<bool> SystemLogWatcher::meaningOf(std::string_view line, std::string_view onMarker,
                                                std::string_view offMarker) {
  if (line.find(onMarker) != std::string_view::npos) return true;
  if (line.find(offMarker) != std::string_view::npos) return false;
  return std::nullopt;
}

bool SystemLogWatcher::mostRecentState(std::string_view text, std::string_view onMarker, std::string_view offMarker) {
  bool state = false;
  while (!text.empty()) {
    const auto end = std::min(text.find('\n'), text.size());
    if (auto meaning = meaningOf(text.substr(0, end), onMarker, offMarker)) state = *meaning;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return state;
}

void SystemLogWatcher::launch() {
  backfillLines_.clear();
  backfillState_ = false;
  backfillDecodes_ = true;
  backfillProcess_ = platform::PipedProcess::start(
      tool_.show(config_.lookBack, config_.predicate),
      {.output = [this](tk::Bytes chunk) { readLookBack(bytesView(chunk)); },
       .finished = [this] { finishLookBack(); }},
      scheduler_);
  if (backfillProcess_) return;
  report(false);
  if (started_) launchStream();
}

// Only the last marker line decides, so each line is read as it completes
// and nothing but its meaning is kept: no amount of output after it, however
// it is cut into lines, can push it out.
void SystemLogWatcher::readLookBack(QByteArrayView chunk) {
  for (const QByteArray& line : backfillLines_.append(chunk)) {
    const auto text = decodeUtf8(line.constData(), std::size_t(line.size()));
    if (!text)
      backfillDecodes_ = false;
    else if (auto meaning = meaningOf(*text, config_.onMarker, config_.offMarker))
      backfillState_ = *meaning;
  }
}

void SystemLogWatcher::finishLookBack() {
  // The last line counts without its newline too.
  readLookBack("\n");
  backfillLines_.clear();
  report(backfillDecodes_ && backfillState_);
  // The sink may have stopped us.
  if (started_) launchStream();
}

void SystemLogWatcher::launchStream() {
  streamProcess_ = platform::PipedProcess::start(tool_.stream(config_.predicate),
                                                 {.output = [this](tk::Bytes chunk) { consume(chunk); },
                                                  .finished =
                                                      [this] {
                                                        teardownStream();
                                                        if (started_) scheduleRestart();
                                                      }},
                                                 scheduler_);
  if (!streamProcess_) scheduleRestart();
}

void SystemLogWatcher::consume(const tk::Bytes& bytes) {
  for (const QByteArray& line : lineCutter_.append(bytesView(bytes))) {
    if (auto text = decodeUtf8(line.constData(), std::size_t(line.size()))) handle(*text);
    // The sink may have stopped us; what is left belongs to an ended stream.
    if (!streamProcess_) return;
  }
}

void SystemLogWatcher::handle(std::string_view line) {
  if (auto meaning = meaningOf(line, config_.onMarker, config_.offMarker)) report(*meaning);
}

void SystemLogWatcher::teardownStream() {
  streamProcess_.reset();
  lineCutter_.clear();
}

void SystemLogWatcher::scheduleRestart() {
  ++restartAttempt_;
  const double delay = std::min(std::pow(2.0, restartAttempt_), kMaxRestartDelaySeconds);
  restartTimer_ = tk::Timer::singleShot(
      tk::seconds(delay),
      [this] {
        if (started_) launch();
      },
      scheduler_);
}

void SystemLogWatcher::report(bool state) const {
  if (eventSink_) eventSink_(state);
}

}  // namespace runner
