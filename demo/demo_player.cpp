/*
 * Keeps a media player's state in a JSON file in a temporary folder, and changes it by reading the
 * whole object, editing it and writing it back. The constructor lays out the folder and writes the
 * first state; until that layout succeeds resourcesFolder_ stays empty, and reads and writes do
 * nothing. `nowPlaying` holds the current session, while `tracks` and `position` hold the play
 * list and the place in it. `elapsedTime` is the position at `timestamp`, so a later position
 * follows from the two.
 */
#include "demo/demo_player.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace demo {

namespace {

constexpr const char* kAdapterFolder = "MediaRemoteAdapter";
constexpr const char* kScript = "mediaremote-adapter.pl";
constexpr const char* kFramework = "MediaRemoteAdapter.framework";

// A cover of the demo's own making: a diagonal blend of two colours with a
// light disc, as base64 of its PNG.
QString artwork(QColor from, QColor to) {
  QImage image(160, 160, QImage::Format_ARGB32);
  QPainter painter(&image);
  QLinearGradient blend(0, 0, 160, 160);
  blend.setColorAt(0, from);
  blend.setColorAt(1, to);
  // A new QImage has undefined pixels, so this fill must cover all of it before the half-clear
  // disc is blended on top.
  painter.fillRect(image.rect(), blend);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(255, 255, 255, 70));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(100, 60), 34, 34);
  // Ended by hand, because the painter would otherwise still be active on the image when it is
  // saved below.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(png.toBase64());
}

QJsonArray playList() {
  const auto track = [](const char* title, const char* artist, const char* album, int duration) {
    return QJsonObject{{"title", title}, {"artist", artist}, {"album", album}, {"duration", duration}};
  };
  QJsonObject first = track("Harbour Lights", "The Quiet Tides", "Low Water", 214);
  first["artworkData"] = artwork(QColor(0x1E, 0x5A, 0x8C), QColor(0x0B, 0x1F, 0x3A));
  QJsonObject second = track("Salt and Cedar", "The Quiet Tides", "Low Water", 187);
  second["artworkData"] = artwork(QColor(0xC2, 0x5B, 0x2E), QColor(0x4A, 0x1C, 0x10));
  // The third track has no cover, which is why showTrack must clear the one before it.
  return QJsonArray{first, second, track("Northbound", "Mira Okafor", "Long Roads", 243)};
}

}  // namespace

DemoPlayer::DemoPlayer(tk::Scheduler& scheduler, platform::Logger& logger) : scheduler_(scheduler), logger_(logger) {
  if (!folder_.isValid()) {
    logger_.log("Demo: no folder for the player: " + folder_.errorString().toStdString());
    return;
  }
  const QString adapter = folder_.path() + "/" + kAdapterFolder;
  const QString shipped = QCoreApplication::applicationDirPath() + "/" + kAdapterFolder + "/" + kScript;
  // QFile::copy creates no folders, so mkpath goes first; making the framework folder also makes
  // the adapter folder above it.
  if (!QDir().mkpath(adapter + "/" + kFramework) || !QFile::copy(shipped, adapter + "/" + kScript)) {
    logger_.log("Demo: the now-playing adapter is missing beside the program: " + shipped.toStdString());
    return;
  }
  // Set before the first write, which returns at once without it.
  resourcesFolder_ = folder_.path();
  write(QJsonObject{{"nowPlaying", QJsonObject{}}, {"tracks", playList()}, {"position", 0}});
}

void DemoPlayer::play(int index) {
  QJsonObject player = read();
  showTrack(player, index);
  // Taken after showTrack, which puts a new `nowPlaying` into the player; a copy from before would
  // undo its work. toObject gives a copy, so it has to be stored back below.
  QJsonObject now = player["nowPlaying"].toObject();
  now["bundleIdentifier"] = kBundleIdentifier;
  now["playing"] = true;
  now["playbackRate"] = 1.0;
  player["nowPlaying"] = now;
  write(player);
}

void DemoPlayer::next() {
  QJsonObject player = read();
  // Whether the player is playing is left as it was, so a paused player shows the next track still
  // paused.
  showTrack(player, player["position"].toInt() + 1);
  write(player);
}

void DemoPlayer::pause() {
  QJsonObject player = read();
  QJsonObject now = player["nowPlaying"].toObject();
  // Only a playing track has moved on; pausing a paused one keeps its elapsed time.
  if (now["playing"].toBool()) {
    // The position moved on since it was last written.
    const QDateTime since = QDateTime::fromString(now["timestamp"].toString(), Qt::ISODate);
    // Going through the ISO text drops the milliseconds here as it did in the stored time, so
    // whole seconds are compared. With 10 s elapsed at 12:00:05, a pause at 12:00:08 at rate 1
    // gives 13 s.
    const QDateTime at = QDateTime::fromString(timestamp(), Qt::ISODate);
    const double played = since.isValid() ? std::max<qint64>(0, since.msecsTo(at)) / 1000.0 : 0;
    const double rate = now["playbackRate"].toDouble(1.0);
    double elapsed = now["elapsedTime"].toDouble() + played * (std::isfinite(rate) ? rate : 1.0);
    // A track of 214 s left playing for 300 s is thus held at 214; without a duration there is no
    // upper limit.
    if (now["duration"].isDouble()) elapsed = std::min(elapsed, now["duration"].toDouble());
    now["elapsedTime"] = std::max(0.0, elapsed);
  }
  now["playing"] = false;
  now["timestamp"] = timestamp();
  player["nowPlaying"] = now;
  write(player);
}

void DemoPlayer::resume() {
  QJsonObject player = read();
  QJsonObject now = player["nowPlaying"].toObject();
  now["playing"] = true;
  // The elapsed time stays as the pause left it; the new timestamp keeps the paused time from
  // counting as played.
  now["timestamp"] = timestamp();
  player["nowPlaying"] = now;
  write(player);
}

void DemoPlayer::reportSession(const Session& session) {
  QJsonObject player = read();
  // Replaces the whole object, so no cover or album of the player's own track stays behind. The
  // play list and position are kept, and play() later puts the player's own bundle identifier
  // back.
  player["nowPlaying"] = QJsonObject{{"bundleIdentifier", session.bundleIdentifier},
                                     {"title", session.title},
                                     {"artist", session.artist},
                                     {"duration", session.duration},
                                     {"elapsedTime", session.elapsed},
                                     {"playing", session.playing},
                                     {"playbackRate", 1.0},
                                     {"timestamp", timestamp()}};
  write(player);
}

QStringList DemoPlayer::commandsRun() const {
  if (!resourcesFolder_) return {};
  QFile log(frameworkFolder() + "/commands.log");
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads resourcesFolder_ unchecked, so callers must first make sure it is set.
QString DemoPlayer::frameworkFolder() const { return *resourcesFolder_ + "/" + kAdapterFolder + "/" + kFramework; }

QString DemoPlayer::stateFile() const { return frameworkFolder() + "/player.json"; }

QJsonObject DemoPlayer::read() const {
  if (!resourcesFolder_) return {};
  QFile file(stateFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A missing or unreadable file gives an empty object, just as a missing folder does.
  return QJsonDocument::fromJson(file.readAll()).object();
}

void DemoPlayer::write(const QJsonObject& player) {
  if (!resourcesFolder_) return;
  // Replaced whole, so the adapter never reads half a file.
  QSaveFile file(stateFile());
  // QSaveFile replaces the old file only in commit(), so a failure on the way leaves the former
  // state in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(player).toJson()) < 0 || !file.commit()) {
    logger_.log("Demo: could not write the player's state: " + file.errorString().toStdString());
  }
}

void DemoPlayer::showTrack(QJsonObject& player, int index) {
  const QJsonArray tracks = player["tracks"].toArray();
  if (tracks.isEmpty()) return;
  // Wraps in both directions: with three tracks, 3 becomes 0, and -1 becomes 2, since C++ gives -1
  // % 3 as -1.
  const int position = ((index % tracks.size()) + tracks.size()) % tracks.size();
  QJsonObject now = player["nowPlaying"].toObject();
  // A track overwrites only the keys it has, so those of the previous one go first.
  for (const char* key : {"title", "artist", "album", "duration", "artworkData"}) now.remove(key);
  const QJsonObject track = tracks[position].toObject();
  for (auto it = track.begin(); it != track.end(); ++it) now[it.key()] = it.value();
  now["elapsedTime"] = 0;
  now["timestamp"] = timestamp();
  player["nowPlaying"] = now;
  player["position"] = position;
}

QString DemoPlayer::timestamp() const {
  // Uses the scheduler's clock, not the system's, and counts its epoch as the Unix one.
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler_.now().time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(since.count(), Qt::UTC).toString(Qt::ISODate);
}

}  // namespace demo
