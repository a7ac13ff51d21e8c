// marovell-mpris: the media-remote adapter's link to the desktop's media
// players. The adapter script hands its commands over to it when it finds it
// in its framework folder (and no simulated player there):
//
//   marovell-mpris stream [--debounce=MS]
//   marovell-mpris send COMMAND | seek MICROSECONDS | speed RATE
//
// It speaks MPRIS (org.mpris.MediaPlayer2 on the session bus). "stream" prints
// the adapter's lines: the whole now-playing state of the player in front as
// one JSON line, then one line of the changed keys ("diff": true, removed keys
// as null) at most once per debounce interval. It learns every change from the
// players' signals and sleeps otherwise. The player in front is the one that
// most recently started playing, else the most recently active paused one.
// The one-shot commands go to a playing player, else a paused one.

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channels/now_playing_keys.h"
#include "platform/support/session_bus.h"
#include "platform/support/system_bus.h"
#include "toolkit/views/image_cache.h"

namespace {

namespace keys = ui::now_playing;
using platform::busPropertyMap;
using platform::busUnwrapped;
using platform::kBusProperties;

const QString kPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPlaying = QStringLiteral("Playing");
const QString kPaused = QStringLiteral("Paused");
// The simulated player's key for the rate, printed the same way.
const QString kPlaybackRate = QStringLiteral("playbackRate");

constexpr int kUsageError = 2;
constexpr int kNoPlayer = 1;
constexpr int kCallTimeoutMs = 2000;
// A title, artist or album longer than this is cut: nothing shows that much,
// and a player's runaway text would otherwise travel to every view.
constexpr qsizetype kMaxTextLength = 1000;

// --- Values from players ---------------------------------------------------

// D-Bus strings are valid UTF-8, so only the length needs bounding; a cut
// never splits a surrogate pair.
QString bounded(QString text) {
  if (text.size() <= kMaxTextLength) return text;
  qsizetype cut = kMaxTextLength;
  if (text.at(cut).isLowSurrogate()) --cut;
  text.truncate(cut);
  return text;
}

std::optional<QString> text(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
  QString s = value.toString();
  if (s.isEmpty()) return std::nullopt;
  return bounded(std::move(s));
}

// xesam:artist is a list of names; some players send one name instead.
std::optional<QString> names(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QStringList>()) {
    QStringList list = value.toStringList();
    list.removeAll(QString());
    if (list.isEmpty()) return std::nullopt;
    return bounded(list.join(QStringLiteral(", ")));
  }
  return text(value);
}

// A number of any of the bus's numeric kinds; texts and others are not numbers.
std::optional<double> number(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Double: {
      const double d = value.toDouble();
      if (std::isfinite(d)) return d;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// The artwork of a file:// address as base64 of its bytes, within the
// toolkit's limits for images from outside. Nothing is ever fetched from the
// network, and a file that is not an image is not passed on.
std::optional<QString> artwork(const QString& address) {
  const QUrl url(address);
  if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
  const tk::ImageLimits limits;
  // Non-blocking, so a FIFO named as artwork cannot hold the stream up.
  const int fd = ::open(QFile::encodeName(url.toLocalFile()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info{};
  QByteArray bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= limits.maxBytes) {
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
      if (n <= 0) break;
      done += n;
    }
    bytes.truncate(done);
  }
  ::close(fd);
  if (bytes.isEmpty()) return std::nullopt;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || qint64(size.width()) * size.height() > limits.maxPixels)
    return std::nullopt;
  return QString::fromLatin1(bytes.toBase64());
}

// The artwork of the last address asked for, so a play or a pause does not
// read the file again.
class ArtworkCache final {
 public:
  std::optional<QString> of(const QString& address) {
    if (address != address_) {
      address_ = address;
      artwork_ = artwork(address);
    }
    return artwork_;
  }

 private:
  QString address_;
  std::optional<QString> artwork_;
};

// --- Players ---------------------------------------------------------------

struct Player {
  QString owner;  // the unique name its signals come from
  QString desktopEntry;
  QString status;
  QVariantMap metadata;
  std::optional<double> positionSeconds;
  QDateTime sampledAt;
  std::optional<double> rate;
  quint64 activeSince{0};
};

// The application's identity: the player's desktop entry, else its bus name
// without the prefix and an instance suffix ("vlc" for
// org.mpris.MediaPlayer2.vlc.instance4242).
QString identity(const QString& busName, const Player& player) {
  if (!player.desktopEntry.isEmpty()) return bounded(player.desktopEntry);
  QString name = busName.mid(kPlayerPrefix.size());
  const qsizetype instance = name.indexOf(QStringLiteral(".instance"));
  if (instance > 0) name.truncate(instance);
  return name;
}

QJsonObject nowPlayingOf(const QString& busName, const Player& player, ArtworkCache& artworks) {
  QJsonObject state;
  state[QString::fromLatin1(keys::kBundleIdentifier)] = identity(busName, player);
  const QVariantMap& metadata = player.metadata;
  if (auto title = text(metadata.value(QStringLiteral("xesam:title"))))
    state[QString::fromLatin1(keys::kTitle)] = *title;
  if (auto artist = names(metadata.value(QStringLiteral("xesam:artist"))))
    state[QString::fromLatin1(keys::kArtist)] = *artist;
  if (auto album = text(metadata.value(QStringLiteral("xesam:album"))))
    state[QString::fromLatin1(keys::kAlbum)] = *album;
  state[QString::fromLatin1(keys::kPlaying)] = player.status == kPlaying;
  // Microseconds; a length that is not positive is no length.
  std::optional<double> duration;
  if (auto length = number(metadata.value(QStringLiteral("mpris:length"))); length && *length > 0)
    duration = *length / 1e6;
  if (duration) state[QString::fromLatin1(keys::kDuration)] = *duration;
  if (player.positionSeconds) {
    double elapsed = std::max(0.0, *player.positionSeconds);
    if (duration) elapsed = std::min(elapsed, *duration);
    state[QString::fromLatin1(keys::kElapsedTime)] = elapsed;
    state[QString::fromLatin1(keys::kTimestamp)] = player.sampledAt.toString(Qt::ISODateWithMs);
  }
  if (player.rate && *player.rate > 0) state[kPlaybackRate] = *player.rate;
  if (auto address = text(metadata.value(QStringLiteral("mpris:artUrl"))))
    if (auto art = artworks.of(*address)) state[QString::fromLatin1(keys::kArtworkData)] = *art;
  return state;
}

// Prints the adapter's lines: the first holds the whole state, later ones
// only what changed since the last line.
class LinePrinter final {
 public:
  void print(const QJsonObject& state) {
    QJsonObject line;
    if (!last_) {
      line[QStringLiteral("diff")] = false;
      line[QStringLiteral("payload")] = state;
    } else {
      QJsonObject changes;
      for (auto it = last_->begin(); it != last_->end(); ++it)
        if (!state.contains(it.key())) changes[it.key()] = QJsonValue::Null;
      for (auto it = state.begin(); it != state.end(); ++it)
        if (last_->value(it.key()) != it.value()) changes[it.key()] = it.value();
      if (changes.isEmpty()) return;
      line[QStringLiteral("diff")] = true;
      line[QStringLiteral("payload")] = changes;
    }
    last_ = state;
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
      ::_exit(0);  // nobody reads any more
  }

 private:
  std::optional<QJsonObject> last_;
};

// Follows every player on the bus through its signals.
class Stream final : public QObject {
  Q_OBJECT

 public:
  Stream(QDBusConnection bus, int debounceMs) : bus_(std::move(bus)), debounceMs_(debounceMs) {
    emitTimer_.setSingleShot(true);
    connect(&emitTimer_, &QTimer::timeout, this, &Stream::emitState);
  }

  void start() {
    // The first line waits one interval too, so the players' first answers are in it.
    lastEmit_.start();
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    bus_.connect(busService, QStringLiteral("/org/freedesktop/DBus"), busService, QStringLiteral("NameOwnerChanged"),
                 this, SLOT(nameOwnerChanged(QString, QString, QString)));
    bus_.connect(QString(), kObjectPath, kBusProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
    bus_.connect(QString(), kObjectPath, kPlayerInterface, QStringLiteral("Seeked"), this,
                 SLOT(seeked(QDBusMessage)));
    bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                 QStringLiteral("Disconnected"), this, SLOT(disconnected()));
    const auto names = QDBusMessage::createMethodCall(busService, QStringLiteral("/org/freedesktop/DBus"), busService,
                                                      QStringLiteral("ListNames"));
    onReply(names, [this](const QDBusMessage& reply) {
      for (const QString& name : reply.arguments().value(0).toStringList())
        if (name.startsWith(kPlayerPrefix)) lookUpOwner(name);
      // The first line says what is there, also when nothing is.
      scheduleEmit();
    });
  }

 private slots:
  void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!name.startsWith(kPlayerPrefix)) return;
    if (!oldOwner.isEmpty() && players_.erase(name) > 0) scheduleEmit();
    if (!newOwner.isEmpty()) addPlayer(name, newOwner);
  }

  void propertiesChanged(const QDBusMessage& message) {
    const auto found = playerOf(message.service());
    if (!found) return;
    const QList<QVariant> arguments = message.arguments();
    const auto changed = busPropertyMap(arguments.value(1));
    if (!changed) return;
    apply(*found, arguments.value(0).toString(), *changed);
    // Properties that changed without their values: read them again.
    if (!arguments.value(2).toStringList().isEmpty()) readAll(*found, arguments.value(0).toString());
  }

  void seeked(const QDBusMessage& message) {
    const auto found = playerOf(message.service());
    if (!found) return;
    setPosition(players_[*found], number(message.arguments().value(0)));
    scheduleEmit();
  }

  void disconnected() {
    // The session is over: its players with it.
    players_.clear();
    emitState();
    ::_exit(1);
  }

 private:
  template <typename Handle>
  void onReply(const QDBusMessage& call, Handle handle) {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, handle] {
      watcher->deleteLater();
      handle(watcher->reply());
    });
  }

  void lookUpOwner(const QString& name) {
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    auto call = QDBusMessage::createMethodCall(busService, QStringLiteral("/org/freedesktop/DBus"), busService,
                                               QStringLiteral("GetNameOwner"));
    call << name;
    onReply(call, [this, name](const QDBusMessage& reply) {
      if (reply.type() == QDBusMessage::ReplyMessage && !players_.contains(name))
        addPlayer(name, reply.arguments().value(0).toString());
    });
  }

  void addPlayer(const QString& name, const QString& owner) {
    Player& player = players_[name];
    player = Player{};
    player.owner = owner;
    player.activeSince = ++activity_;
    readAll(name, kRootInterface);
    readAll(name, kPlayerInterface);
  }

  void readAll(const QString& name, const QString& interface) {
    auto call = QDBusMessage::createMethodCall(players_[name].owner, kObjectPath, kBusProperties,
                                               QStringLiteral("GetAll"));
    call << interface;
    const QString owner = players_[name].owner;
    onReply(call, [this, name, owner, interface](const QDBusMessage& reply) {
      if (reply.type() != QDBusMessage::ReplyMessage || !isCurrent(name, owner)) return;
      if (auto all = busPropertyMap(reply.arguments().value(0))) apply(name, interface, *all);
    });
  }

  void apply(const QString& name, const QString& interface, const QVariantMap& properties) {
    Player& player = players_[name];
    if (interface == kRootInterface) {
      if (properties.contains(QStringLiteral("DesktopEntry")))
        player.desktopEntry = text(properties.value(QStringLiteral("DesktopEntry"))).value_or(QString());
      scheduleEmit();
      return;
    }
    if (interface != kPlayerInterface) return;
    bool positionMoved = false;
    if (properties.contains(QStringLiteral("PlaybackStatus"))) {
      const QString status = busUnwrapped(properties.value(QStringLiteral("PlaybackStatus"))).toString();
      if (status == kPlaying && player.status != kPlaying) player.activeSince = ++activity_;
      positionMoved = positionMoved || status != player.status;
      player.status = status;
    }
    if (properties.contains(QStringLiteral("Metadata"))) {
      player.metadata = busPropertyMap(properties.value(QStringLiteral("Metadata"))).value_or(QVariantMap());
      positionMoved = true;
    }
    if (properties.contains(QStringLiteral("Rate"))) {
      player.rate = number(properties.value(QStringLiteral("Rate")));
      positionMoved = true;
    }
    if (properties.contains(QStringLiteral("Position"))) {
      setPosition(player, number(properties.value(QStringLiteral("Position"))));
      positionMoved = false;
    }
    // Players announce no position as it runs: it is read again whenever the
    // state around it changes, and the line waits for it.
    if (positionMoved) {
      readPosition(name);
    } else {
      scheduleEmit();
    }
  }

  void readPosition(const QString& name) {
    const QString owner = players_[name].owner;
    auto call = QDBusMessage::createMethodCall(owner, kObjectPath, kBusProperties, QStringLiteral("Get"));
    call << kPlayerInterface << QStringLiteral("Position");
    onReply(call, [this, name, owner](const QDBusMessage& reply) {
      if (!isCurrent(name, owner)) return;
      const bool answered = reply.type() == QDBusMessage::ReplyMessage;
      setPosition(players_[name], answered ? number(busUnwrapped(reply.arguments().value(0))) : std::nullopt);
      scheduleEmit();
    });
  }

  static void setPosition(Player& player, std::optional<double> microseconds) {
    player.positionSeconds = microseconds ? std::optional(*microseconds / 1e6) : std::nullopt;
    player.sampledAt = QDateTime::currentDateTimeUtc();
  }

  bool isCurrent(const QString& name, const QString& owner) const {
    const auto it = players_.find(name);
    return it != players_.end() && it->second.owner == owner;
  }

  std::optional<QString> playerOf(const QString& owner) const {
    for (const auto& [name, player] : players_)
      if (player.owner == owner) return name;
    return std::nullopt;
  }

  // At most one line per debounce interval; changes within it share the next.
  void scheduleEmit() {
    if (emitTimer_.isActive()) return;
    const qint64 since = lastEmit_.isValid() ? lastEmit_.elapsed() : debounceMs_;
    emitTimer_.start(int(std::max<qint64>(0, debounceMs_ - since)));
  }

  void emitState() {
    lastEmit_.start();
    const auto front = frontPlayer();
    printer_.print(front ? nowPlayingOf(front->first, front->second, artworks_) : QJsonObject());
  }

  std::optional<std::pair<QString, Player>> frontPlayer() const {
    const auto rank = [](const Player& p) { return p.status == kPlaying ? 2 : p.status == kPaused ? 1 : 0; };
    const std::pair<const QString, Player>* best = nullptr;
    for (const auto& entry : players_) {
      const int r = rank(entry.second);
      if (r == 0) continue;
      if (!best || r > rank(best->second) || (r == rank(best->second) && entry.second.activeSince > best->second.activeSince))
        best = &entry;
    }
    if (!best) return std::nullopt;
    return *best;
  }

  QDBusConnection bus_;
  int debounceMs_;
  std::map<QString, Player> players_;
  quint64 activity_{0};
  QTimer emitTimer_;
  QElapsedTimer lastEmit_;
  ArtworkCache artworks_;
  LinePrinter printer_;
};

// --- One-shot commands -------------------------------------------------------

std::optional<QVariant> property(QDBusConnection& bus, const QString& service, const QString& name) {
  auto call = QDBusMessage::createMethodCall(service, kObjectPath, kBusProperties, QStringLiteral("Get"));
  call << kPlayerInterface << name;
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  return busUnwrapped(reply.arguments().value(0));
}

// A playing player, else a paused one, else any.
std::optional<QString> commandedPlayer(QDBusConnection& bus) {
  const QStringList names = bus.interface()->registeredServiceNames().value();
  std::optional<QString> chosen;
  int chosenRank = -1;
  for (const QString& name : names) {
    if (!name.startsWith(kPlayerPrefix)) continue;
    const QString status = property(bus, name, QStringLiteral("PlaybackStatus")).value_or(QVariant()).toString();
    const int rank = status == kPlaying ? 2 : status == kPaused ? 1 : 0;
    if (rank > chosenRank) {
      chosen = name;
      chosenRank = rank;
    }
  }
  return chosen;
}

bool callPlayer(QDBusConnection& bus, const QString& service, const QString& method, const QVariantList& arguments = {}) {
  auto call = QDBusMessage::createMethodCall(service, kObjectPath, kPlayerInterface, method);
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool seekTo(QDBusConnection& bus, const QString& service, qint64 microseconds) {
  const auto metadata = busPropertyMap(property(bus, service, QStringLiteral("Metadata")).value_or(QVariant()));
  const QVariant track = metadata ? metadata->value(QStringLiteral("mpris:trackid")) : QVariant();
  if (track.metaType() == QMetaType::fromType<QDBusObjectPath>())
    return callPlayer(bus, service, QStringLiteral("SetPosition"), {track, microseconds});
  // Without a track id only a relative jump is possible.
  const auto position = number(property(bus, service, QStringLiteral("Position")).value_or(QVariant()));
  if (!position) return false;
  return callPlayer(bus, service, QStringLiteral("Seek"), {qint64(microseconds - qint64(*position))});
}

int runCommand(QDBusConnection bus, const QString& command, const QString& argument) {
  bool ok = false;
  const bool isSpeed = command == QLatin1String("speed");
  const double rate = isSpeed ? argument.toDouble(&ok) : 0;
  const qint64 whole = isSpeed ? 0 : argument.toLongLong(&ok);
  if (!ok || (isSpeed && !(std::isfinite(rate) && rate > 0))) return kUsageError;
  const auto player = commandedPlayer(bus);
  if (!player) return kNoPlayer;
  if (command == QLatin1String("seek")) return seekTo(bus, *player, std::max<qint64>(0, whole)) ? 0 : kNoPlayer;
  if (isSpeed) {
    auto call = QDBusMessage::createMethodCall(*player, kObjectPath, kBusProperties, QStringLiteral("Set"));
    call << kPlayerInterface << QStringLiteral("Rate") << QVariant::fromValue(QDBusVariant(rate));
    return bus.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage ? 0 : kNoPlayer;
  }
  static const std::map<qint64, QString> methods = {
      {keys::kCommandPlay, QStringLiteral("Play")},
      {keys::kCommandPause, QStringLiteral("Pause")},
      {keys::kCommandToggle, QStringLiteral("PlayPause")},
      {keys::kCommandNext, QStringLiteral("Next")},
      {keys::kCommandPrevious, QStringLiteral("Previous")}};
  const auto method = methods.find(whole);
  if (method == methods.end()) return 0;  // a number without a meaning does nothing
  return callPlayer(bus, *player, method->second) ? 0 : kNoPlayer;
}

// The host reads the stream's standard output; when it goes (even without a
// word, as in a crash) the pipe reports an error. A thread of its own waits
// for that, so the stream needs no timer to notice.
void endWhenTheReaderGoes() {
  std::thread([] {
    pollfd output{STDOUT_FILENO, 0, 0};
    while (::poll(&output, 1, -1) >= 0 || errno == EINTR)
      if (output.revents & (POLLERR | POLLHUP)) ::_exit(0);
  }).detach();
}

std::optional<QDBusConnection> sessionBus() {
  const auto address = platform::sessionBusAddress();
  if (!address) return std::nullopt;
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(*address), QStringLiteral("session"));
  if (!bus.isConnected()) return std::nullopt;
  return bus;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments().mid(1);
  const QString command = arguments.value(0);
  if (command == QLatin1String("stream")) {
    int debounceMs = 250;
    for (const QString& option : arguments.mid(1))
      if (option.startsWith(QLatin1String("--debounce="))) debounceMs = std::clamp(option.mid(11).toInt(), 10, 60'000);
    endWhenTheReaderGoes();
    auto bus = sessionBus();
    if (!bus) {
      // No desktop session: nothing plays, and nothing will until the next start.
      std::fputs("{\"diff\":false,\"payload\":{}}\n", stdout);
      std::fflush(stdout);
      std::fputs("marovell-mpris: no session bus\n", stderr);
      return app.exec();
    }
    Stream stream(*bus, debounceMs);
    stream.start();
    return app.exec();
  }
  if ((command == QLatin1String("send") || command == QLatin1String("seek") || command == QLatin1String("speed")) &&
      arguments.size() == 2) {
    auto bus = sessionBus();
    if (!bus) return kNoPlayer;
    return runCommand(*bus, command, arguments.value(1));
  }
  std::fputs("usage: marovell-mpris stream [--debounce=MS] | send COMMAND | seek MICROSECONDS | speed RATE\n", stderr);
  return kUsageError;
}

#include "marovell_mpris.moc"
