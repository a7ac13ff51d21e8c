/*
 * Connects the lock-screen card's model to the UI layer over a method channel. Incoming updates
 * are answered first, then posted to the scheduler and written into the model field by field;
 * outgoing commands, seeks and speed changes travel through callbacks set on the model.
 * Registration has to come first, since it creates the channel and installs both directions.
 * Values from the peer are checked as they are read, so a field of the wrong type falls back to a
 * default instead of failing the update.
 */
#include "macos/Runner/lock_card/LockCardChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <limits>
#include <string>

#include "channels/lock_card_keys.h"
#include "macos/Runner/lock_card/LockScreenCard.h"
#include "toolkit/views/image_view.h"

namespace runner {

namespace keys = ui::lock_card;

namespace {

// A key that is absent and a value that is no boolean are treated alike: both give the fallback.
bool boolOf(const tk::Value& update, std::string_view key, bool fallback) {
  const tk::Value* value = update.find(key);
  const auto flag = value != nullptr ? value->toBool() : std::nullopt;
  return flag.value_or(fallback);
}

QString textOf(const tk::Value& update, std::string_view key) {
  const tk::Value* value = update.find(key);
  const std::string* text = value != nullptr ? value->toString() : nullptr;
  return text != nullptr ? QString::fromStdString(*text) : QString();
}

std::optional<double> numberOf(const tk::Value& update, std::string_view key) {
  const tk::Value* value = update.find(key);
  return value != nullptr ? value->toDouble() : std::nullopt;
}

// A position must be a number the card can draw and step from.
double elapsedOf(const tk::Value& update) {
  const auto seconds = numberOf(update, keys::kElapsed);
  // NaN and both infinities become 0, because later arithmetic on the position would carry them
  // along.
  return seconds && std::isfinite(*seconds) ? *seconds : 0;
}

// NaN is no length; an endless one stays for the views to show as they see fit.
std::optional<double> durationOf(const tk::Value& update) {
  const auto seconds = numberOf(update, keys::kDuration);
  if (!seconds || std::isnan(*seconds)) return std::nullopt;
  return seconds;
}

// Milliseconds since 1970 as a wall-clock instant; a value that is not a
// number or that no instant can hold counts as missing, and the conversion
// to microseconds never overflows.
std::optional<tk::WallTime> instantOf(const tk::Value& update) {
  const tk::Value* value = update.find(keys::kTimestampMs);
  if (value == nullptr) return std::nullopt;
  if (const auto whole = value->toInt()) {
    // The largest count of milliseconds that can be multiplied by 1000 and still fit 64 bits. The
    // test has to come before the multiplication, since signed overflow is undefined.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000;
    if (*whole > kLimit || *whole < -kLimit) return std::nullopt;
    return tk::WallTime(tk::Duration(*whole * 1000));
  }
  if (const auto milliseconds = value->toDouble()) {
    // Rounded down to whole microseconds, before 1970 as well: 1.2345 ms gives 1234, and -0.0005
    // ms gives -1.
    const double micros = std::floor(*milliseconds * 1000.0);
    // Written as a negated "less than" so that NaN is rejected too. The bound lies just under the
    // 64-bit limit of about 9.22e18, which keeps the cast below defined.
    if (!(std::abs(micros) < 9.2e18)) return std::nullopt;
    return tk::WallTime(tk::Duration(static_cast<std::int64_t>(micros)));
  }
  return std::nullopt;
}

std::shared_ptr<const QImage> imageOf(const tk::Bytes& bytes) {
  const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  auto image = tk::decodeImage(data);
  if (!image) return nullptr;
  return std::make_shared<const QImage>(std::move(*image));
}

// Also false for an argument that is no map. An empty map passes, and apply then reads it as an
// update without a player.
bool hasOnlyTextKeys(const tk::Value& argument) {
  const tk::ValueMap* map = argument.toMap();
  if (map == nullptr) return false;
  for (const auto& [key, value] : *map) {
    if (!key.isString()) return false;
  }
  return true;
}

}  // namespace

LockCardChannel::LockCardChannel(LockScreenCard& card, const platform::RunningApplications& applications,
                                 tk::Scheduler& scheduler)
    : card_(card), applications_(applications), scheduler_(scheduler) {}

// The handler captures `this`, so it must be removed before the object goes. The model's callbacks
// may stay in place, because they hold the channel weakly.
LockCardChannel::~LockCardChannel() {
  if (channel_) channel_->setMethodCallHandler(nullptr);
}

void LockCardChannel::registerOn(tk::BinaryMessenger& messenger) {
  // 1.
  channel_ = std::make_shared<tk::MethodChannel>(messenger, std::string(keys::kChannel));
  // 2.
  LockCardModel& model = card_.model();
  // 3. Each holds the channel weakly and sends nothing once it is gone.
  const std::weak_ptr<tk::MethodChannel> weak = channel_;
  // Shared by the three callbacks below. The lock keeps the channel alive for the length of one
  // call.
  const auto sendCommand = [weak](const tk::Value& argument) {
    if (const auto channel = weak.lock()) {
      channel->invokeMethodWithoutReply(std::string(keys::kCommandMethod), argument);
    }
  };
  // A transport command is sent as a bare string, whereas seeks and speeds are maps with a kind
  // field; the receiver tells them apart by that shape.
  model.onCommand = [sendCommand](LockCardModel::Command command) {
    sendCommand(tk::Value(LockCardModel::rawValue(command)));
  };
  model.onSeek = [sendCommand](double seconds) {
    sendCommand(tk::mapOf({{std::string(keys::kKind), keys::kKindSeek}, {std::string(keys::kSeekSeconds), seconds}}));
  };
  model.onSpeed = [sendCommand](double rate) {
    sendCommand(tk::mapOf({{std::string(keys::kKind), keys::kKindSpeed}, {std::string(keys::kSpeedRate), rate}}));
  };
  // 4.
  channel_->setMethodCallHandler(
      [this](const tk::MethodCall& call, tk::MethodResult result) { handle(call, result); });
}

void LockCardChannel::handle(const tk::MethodCall& call, const tk::MethodResult& result) {
  if (call.method != keys::kUpdateMethod) {
    result.notImplemented();
    return;
  }
  // Answered at once, whatever the argument; applied on a later turn, in the
  // order received.
  result.success();
  // Dropped after the reply has gone out, so the sender gets success for an update that is not
  // applied.
  if (!hasOnlyTextKeys(call.arguments)) return;
  // The arguments are copied into the task, which runs after this call has returned. The time is
  // read when the update is applied and not when it arrived.
  scheduler_.post(lifeGuard_.guard([this, update = call.arguments] {
    apply(update, card_.model(), applications_, scheduler_.now());
  }));
}

void LockCardChannel::apply(const tk::Value& update, LockCardModel& model,
                            const platform::RunningApplications& applications, tk::WallTime now) {
  // 1. Without a player nothing else changes.
  if (!boolOf(update, keys::kVisible, false)) {
    // The other fields keep their last values, so the card still has its content while it goes
    // away.
    model.hasPlayer.set(false);
    return;
  }
  // 2.
  const QString bundle = textOf(update, keys::kBundle);
  const QString title = textOf(update, keys::kTitle);
  const QString artist = textOf(update, keys::kArtist);
  const QString trackKey = bundle + QLatin1Char('|') + title + QLatin1Char('|') + artist;
  // The direction is consumed only on a real track change. Doing it on each update would let a
  // mere position update use up the remembered command before the new track arrives.
  if (trackKey != model.trackKey) {
    model.trackDirection.set(model.consumeDirection());
    model.trackKey = trackKey;
    model.trackID.set(model.trackID() + 1);
  }
  // 3.
  model.title.set(title);
  model.artist.set(artist);
  // 4.
  model.sourceName.set(appName(bundle, applications));
  // 5.
  model.isSpokenWord.set(boolOf(update, keys::kSpokenWord, false));
  model.isPlaying.set(boolOf(update, keys::kIsPlaying, false));
  model.elapsed.set(elapsedOf(update));
  model.duration.set(durationOf(update));
  // Without a usable timestamp, the elapsed time is taken to hold at the moment of applying.
  model.stamp.set(instantOf(update).value_or(now));
  // 6.
  if (boolOf(update, keys::kClearArtwork, false)) {
    model.artwork.set(nullptr);
    // The version is what the view compares to notice a new picture. Clearing comes before the new
    // bytes are read, so an update with both ends with the new picture and a version raised by 2.
    model.artworkVersion.set(model.artworkVersion() + 1);
  }
  // 7. Undecodable bytes clear the picture.
  if (const tk::Value* artwork = update.find(keys::kArtwork); artwork != nullptr && artwork->isBytes()) {
    model.artwork.set(imageOf(*artwork->toBytes()));
    model.artworkVersion.set(model.artworkVersion() + 1);
  }
  // 8.
  const QString outputName = textOf(update, keys::kOutputName);
  // Compared before the name is overwritten below; afterwards the two would always be equal and
  // the volume would never be read again here.
  const bool outputChanged = outputName != model.outputName();
  model.outputName.set(outputName);
  model.output.set(output(outputName, boolOf(update, keys::kOutputBuiltIn, true)));
  if (outputChanged) model.refreshVolume();
  // 9.
  model.hasPlayer.set(true);
}

LockCardModel::Output LockCardChannel::output(const QString& name, bool builtIn) {
  return LockCardModel::classify(name, builtIn);
}

QString LockCardChannel::appName(const QString& bundle, const platform::RunningApplications& applications) {
  // 1.
  if (!bundle.isEmpty()) {
    if (const auto location = applications.applicationLocation(bundle.toStdString())) {
      // The path is cleaned first because a trailing slash would leave an empty file name:
      // "/Applications/Player.app/" becomes "Player.app", and the next line shortens it to
      // "Player".
      QString name = QFileInfo(QDir::cleanPath(QString::fromStdString(*location))).fileName();
      if (name.endsWith(QLatin1String(".app"))) name.chop(4);
      return name;
    }
  }
  // 2.
  const QStringList pieces = bundle.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  // "com.example.player" gives "player". Empty pieces are skipped, so a trailing dot does no harm,
  // and an identifier of nothing but dots is returned as it is.
  return pieces.isEmpty() ? bundle : pieces.last();
}

}  // namespace runner
