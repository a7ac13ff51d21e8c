#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include "platform/processes/logger.h"
#include "toolkit/scheduling/scheduler.h"

namespace demo {

// The demo's media player, seen by the host through the stand-in media-remote
// adapter: a resources folder of the demo's own holds a copy of the shipped
// adapter and its player.json, which this class rewrites as the world's player
// acts. Commands the UI layer sends through the adapter change the same file,
// so every change here reads it first and keeps what they did. Loop-thread
// only. Not copyable.
class DemoPlayer final {
 public:
  static constexpr const char* kBundleIdentifier = "com.example.Tunes";
  static constexpr const char* kAppPath = "/Applications/Tunes.app";
  static constexpr const char* kExecutablePath = "/Applications/Tunes.app/Contents/MacOS/Tunes";

  // Sets up the folder with nothing playing. Problems are logged; the player
  // then has no resources folder and the host runs no adapter.
  DemoPlayer(tk::Scheduler& scheduler, platform::Logger& logger);
  DemoPlayer(const DemoPlayer&) = delete;
  DemoPlayer& operator=(const DemoPlayer&) = delete;

  // The folder to hand to the host as its resources folder.
  std::optional<QString> resourcesFolder() const { return resourcesFolder_; }

  // Starts the track at `index` of the play list from its beginning.
  void play(int index);
  // Moves on to the next track of the play list (after the last, the first).
  void next();
  // Pauses where the track is now.
  void pause();
  // Plays on from where it was paused.
  void resume();

  // Another app's media session, as the system reports it when that app
  // takes the session over.
  struct Session {
    QString bundleIdentifier;
    QString title;
    QString artist;
    double duration{0};
    double elapsed{0};
    bool playing{false};
  };
  // The commands the host has run through the adapter so far, one line
  // each ("send 2", "seek 1500000"), oldest first; the stream's own runs
  // count as "stream".
  QStringList commandsRun() const;

  // The system's now-playing session becomes `session`: the player's own
  // track leaves the report, though the player may go on producing sound.
  void reportSession(const Session& session);

 private:
  QString frameworkFolder() const;
  QString stateFile() const;
  QJsonObject read() const;
  void write(const QJsonObject& player);
  void showTrack(QJsonObject& player, int index);
  QString timestamp() const;

  tk::Scheduler& scheduler_;
  platform::Logger& logger_;
  QTemporaryDir folder_;
  std::optional<QString> resourcesFolder_;
};

}  // namespace demo
