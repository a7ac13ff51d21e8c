#include "macos/Runner/now_playing/NowPlayingAdapter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QProcess>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "macos/Runner/support/DecimalText.h"
#include "platform/support/session_bus.h"
#include "toolkit/foundation/standard_codec.h"

namespace runner {

namespace {

constexpr const char* kPerl = "/usr/bin/perl";

// The event map holds the payload, so a payload may nest two levels less
// than the codec decodes on the other side.
constexpr int kMaxPayloadDepth = tk::StandardCodec::kMaxDepth - 2;

std::optional<tk::Value> toValue(const QJsonValue& json, int depth);

std::optional<tk::ValueMap> toValueMap(const QJsonObject& object, int depth) {
  if (depth > kMaxPayloadDepth) return std::nullopt;
  tk::ValueMap map;
  for (auto it = object.begin(); it != object.end(); ++it) {
    auto value = toValue(it.value(), depth + 1);
    if (!value) return std::nullopt;
    map.emplace(tk::Value(it.key().toStdString()), std::move(*value));
  }
  return map;
}

std::optional<tk::Value> toValue(const QJsonValue& json, int depth) {
  switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return tk::Value();
    case QJsonValue::Bool:
      return tk::Value(json.toBool());
    case QJsonValue::Double: {
      // The parser keeps no trace of how a number was written: every whole
      // value that fits 64 bits ("3" and "3.0" alike) comes out an integer,
      // everything else a double. JSON itself makes no such difference, and
      // the UI layer reads every number it uses as a double.
      const QVariant number = json.toVariant();
      if (number.typeId() == QMetaType::LongLong) return tk::Value(static_cast<long long>(number.toLongLong()));
      return tk::Value(json.toDouble());
    }
    case QJsonValue::String:
      return tk::Value(json.toString().toStdString());
    case QJsonValue::Array: {
      if (depth > kMaxPayloadDepth) return std::nullopt;
      tk::ValueList list;
      for (const QJsonValue& element : json.toArray()) {
        auto value = toValue(element, depth + 1);
        if (!value) return std::nullopt;
        list.push_back(std::move(*value));
      }
      return tk::Value(std::move(list));
    }
    case QJsonValue::Object: {
      auto map = toValueMap(json.toObject(), depth);
      if (!map) return std::nullopt;
      return tk::Value(std::move(*map));
    }
  }
  return std::nullopt;
}

bool isValidUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  [[maybe_unused]] const QString text = decoder.decode(bytes);
  return !decoder.hasError();
}

}  // namespace

bool applyAdapterLine(tk::ValueMap& state, const QByteArray& line) {
  if (line.isEmpty() || !isValidUtf8(line)) return false;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
  const QJsonObject top = document.object();
  const QJsonValue payload = top.value(QStringLiteral("payload"));
  if (!payload.isObject()) return false;
  auto changes = toValueMap(payload.toObject(), 1);
  if (!changes) return false;
  const QJsonValue diff = top.value(QStringLiteral("diff"));
  if (diff.isBool() && diff.toBool()) {
    for (auto& [key, value] : *changes) state.insert_or_assign(key, std::move(value));
  } else {
    state = std::move(*changes);
  }
  return true;
}

NowPlayingAdapter::NowPlayingAdapter(std::optional<QString> resourcesFolder)
    : resourcesFolder_(std::move(resourcesFolder)) {}

NowPlayingAdapter::~NowPlayingAdapter() { teardownProcess(); }

std::optional<QString> NowPlayingAdapter::defaultResourcesFolder() {
  if (!QCoreApplication::instance()) return std::nullopt;
  const QString folder = QCoreApplication::applicationDirPath();
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

void NowPlayingAdapter::start(EventCallback sink) {
  eventSink_ = std::move(sink);
  stoppedIntentionally_ = false;
  currentState_.clear();
  restartAttempt_ = 0;
  // A listener that replaces another without a cancel must not leave the old
  // process or its pending restart behind.
  restartTimer_.cancel();
  teardownProcess();
  launch();
}

void NowPlayingAdapter::stop() {
  stoppedIntentionally_ = true;
  eventSink_ = nullptr;
  restartTimer_.cancel();
  teardownProcess();
}

std::optional<NowPlayingAdapter::Paths> NowPlayingAdapter::paths() const { return pathsIn(resourcesFolder_); }

std::optional<NowPlayingAdapter::Paths> NowPlayingAdapter::pathsIn(const std::optional<QString>& resourcesFolder) {
  if (!resourcesFolder) return std::nullopt;
  const QString folder = *resourcesFolder + QStringLiteral("/MediaRemoteAdapter");
  return Paths{folder + QStringLiteral("/mediaremote-adapter.pl"), folder + QStringLiteral("/MediaRemoteAdapter.framework")};
}

std::string NowPlayingAdapter::playersDescription(const std::optional<QString>& resourcesFolder) {
  // The same choice the adapter script makes at each start.
  const auto files = pathsIn(resourcesFolder);
  if (!files || !QFileInfo::exists(files->script) || !QFileInfo::exists(files->framework))
    return "unavailable, the adapter is missing";
  if (QFileInfo::exists(files->framework + QStringLiteral("/player.json")) ||
      !QFileInfo(files->framework + QStringLiteral("/marovell-mpris")).isExecutable())
    return "the simulated player";
  if (!platform::sessionBusAddress()) return "unavailable, no session bus";
  return "MPRIS";
}

void NowPlayingAdapter::launch() {
  // 1. The adapter's files; without them this listen stays silent.
  const auto files = paths();
  if (!files || !QFileInfo::exists(files->script) || !QFileInfo::exists(files->framework)) return;

  // 2. An argument vector, never a shell line.
  platform::ToolCommand command{kPerl,
                                {files->script.toStdString(), files->framework.toStdString(), "stream", "--debounce=250"}};

  // 3. Neither callback runs once the adapter is gone or the process torn down.
  platform::PipedProcess::Handlers handlers{life_.guard([this](const tk::Bytes& chunk) { receive(chunk); }),
                                            life_.guard([this] { processEnded(); })};

  // 4.
  process_ = platform::PipedProcess::start(command, std::move(handlers));
  if (!process_) scheduleRestart();
}

std::optional<std::int64_t> NowPlayingAdapter::processId() const {
  if (!process_) return std::nullopt;
  return process_->processId();
}

void NowPlayingAdapter::receive(const tk::Bytes& chunk) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size()));
  for (const QByteArray& line : lineBuffer_.append(bytes)) handle(line);
}

void NowPlayingAdapter::handle(const QByteArray& line) {
  if (!applyAdapterLine(currentState_, line)) return;
  if (eventSink_) eventSink_(tk::Value(currentState_));
}

void NowPlayingAdapter::processEnded() {
  teardownProcess();
  if (!stoppedIntentionally_) scheduleRestart();
}

void NowPlayingAdapter::teardownProcess() {
  // Ending it on purpose must not look like a crash: no callback survives.
  process_.reset();
  lineBuffer_.clear();
}

void NowPlayingAdapter::scheduleRestart() {
  ++restartAttempt_;
  const int seconds = restartAttempt_ >= 5 ? 30 : std::min(1 << restartAttempt_, 30);
  restartTimer_ = tk::Timer::singleShot(tk::seconds(seconds), life_.guard([this] {
    restartTimer_.cancel();
    if (!stoppedIntentionally_) launch();
  }));
}

void NowPlayingAdapter::send(std::int64_t command) const {
  runAdapter({QStringLiteral("send"), QString::number(command)});
}

bool NowPlayingAdapter::seek(double seconds) const {
  const auto microseconds = seekMicroseconds(seconds);
  if (!microseconds) return false;
  runAdapter({QStringLiteral("seek"), QString::number(*microseconds)});
  return true;
}

bool NowPlayingAdapter::setSpeed(double rate) const {
  if (!std::isfinite(rate)) return false;
  runAdapter({QStringLiteral("speed"), QString::fromStdString(shortestDecimal(rate))});
  return true;
}

void NowPlayingAdapter::runAdapter(const QStringList& commandArguments) const {
  const auto files = paths();
  if (!files) return;
  QProcess oneShot;
  oneShot.setProgram(QString::fromLatin1(kPerl));
  oneShot.setArguments(QStringList{files->script, files->framework} + commandArguments);
  oneShot.setStandardOutputFile(QProcess::nullDevice());
  oneShot.setStandardErrorFile(QProcess::nullDevice());
  // Detached: it runs on its own and is never waited for; a failure to start
  // changes nothing.
  oneShot.startDetached();
}

std::optional<std::int64_t> NowPlayingAdapter::seekMicroseconds(double seconds) {
  if (std::isnan(seconds) || seconds < 0) seconds = 0;
  const double microseconds = std::round(seconds * 1'000'000.0);
  // 2^63 itself does not fit; +infinity fails the same test.
  if (!(microseconds < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(microseconds);
}

}  // namespace runner
