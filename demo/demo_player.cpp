#include "demo/demo_player.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace demo {

namespace {

constexpr const char* kAdapterFolder = "MediaRemoteAdapter";
constexpr const char* kScript = "mediaremote-adapter.pl";
constexpr const char* kFramework = "MediaRemoteAdapter.framework";

QJsonArray playList() {
  const auto track = [](const char* title, const char* artist, const char* album, int duration) {
    return QJsonObject{{"title", title}, {"artist", artist}, {"album", album}, {"duration", duration}};
  };
  return QJsonArray{track("Harbour Lights", "The Quiet Tides", "Low Water", 214),
                    track("Salt and Cedar", "The Quiet Tides", "Low Water", 187),
                    track("Northbound", "Mira Okafor", "Long Roads", 243)};
}

}  // namespace

DemoPlayer::DemoPlayer(tk::Scheduler& scheduler, platform::Logger& logger) : scheduler_(scheduler), logger_(logger) {
  if (!folder_.isValid()) {
    logger_.log("Demo: no folder for the player: " + folder_.errorString().toStdString());
    return;
  }
  const QString adapter = folder_.path() + "/" + kAdapterFolder;
  const QString shipped = QCoreApplication::applicationDirPath() + "/" + kAdapterFolder + "/" + kScript;
  if (!QDir().mkpath(adapter + "/" + kFramework) || !QFile::copy(shipped, adapter + "/" + kScript)) {
    logger_.log("Demo: the now-playing adapter is missing beside the program: " + shipped.toStdString());
    return;
  }
  resourcesFolder_ = folder_.path();
  write(QJsonObject{{"nowPlaying", QJsonObject{}}, {"tracks", playList()}, {"position", 0}});
}

void DemoPlayer::play(int index) {
  QJsonObject player = read();
  showTrack(player, index);
  QJsonObject now = player["nowPlaying"].toObject();
  now["bundleIdentifier"] = kBundleIdentifier;
  now["playing"] = true;
  now["playbackRate"] = 1.0;
  player["nowPlaying"] = now;
  write(player);
}

void DemoPlayer::next() {
  QJsonObject player = read();
  showTrack(player, player["position"].toInt() + 1);
  write(player);
}

void DemoPlayer::pause() {
  QJsonObject player = read();
  QJsonObject now = player["nowPlaying"].toObject();
  if (now["playing"].toBool()) {
    // The position moved on since it was last written.
    const QDateTime since = QDateTime::fromString(now["timestamp"].toString(), Qt::ISODate);
    const QDateTime at = QDateTime::fromString(timestamp(), Qt::ISODate);
    const double played = since.isValid() ? std::max<qint64>(0, since.msecsTo(at)) / 1000.0 : 0;
    const double rate = now["playbackRate"].toDouble(1.0);
    double elapsed = now["elapsedTime"].toDouble() + played * (std::isfinite(rate) ? rate : 1.0);
    if (now["duration"].isDouble()) elapsed = std::min(elapsed, now["duration"].toDouble());
    now["elapsedTime"] = std::max(0.0, elapsed);
  }
  now["playing"] = false;
  now["timestamp"] = timestamp();
  player["nowPlaying"] = now;
  write(player);
}

QString DemoPlayer::stateFile() const {
  return *resourcesFolder_ + "/" + kAdapterFolder + "/" + kFramework + "/player.json";
}

QJsonObject DemoPlayer::read() const {
  if (!resourcesFolder_) return {};
  QFile file(stateFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

void DemoPlayer::write(const QJsonObject& player) {
  if (!resourcesFolder_) return;
  // Replaced whole, so the adapter never reads half a file.
  QSaveFile file(stateFile());
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(player).toJson()) < 0 || !file.commit()) {
    logger_.log("Demo: could not write the player's state: " + file.errorString().toStdString());
  }
}

void DemoPlayer::showTrack(QJsonObject& player, int index) {
  const QJsonArray tracks = player["tracks"].toArray();
  if (tracks.isEmpty()) return;
  const int position = ((index % tracks.size()) + tracks.size()) % tracks.size();
  QJsonObject now = player["nowPlaying"].toObject();
  for (const char* key : {"title", "artist", "album", "duration", "artworkData"}) now.remove(key);
  const QJsonObject track = tracks[position].toObject();
  for (auto it = track.begin(); it != track.end(); ++it) now[it.key()] = it.value();
  now["elapsedTime"] = 0;
  now["timestamp"] = timestamp();
  player["nowPlaying"] = now;
  player["position"] = position;
}

QString DemoPlayer::timestamp() const {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler_.now().time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(since.count(), Qt::UTC).toString(Qt::ISODate);
}

}  // namespace demo
