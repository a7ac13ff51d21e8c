#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace runner::testing_support {

// Sets an environment variable for the life of the object (unsets it when
// `value` is none) and puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<QByteArray> value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (had_) {
      qputenv(name_, previous_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray previous_;
};

// An MPRIS media player of the test's own on the session bus
// (tests/support/mpris_player.py under Debian's python3): the test sets its
// properties and reads the calls it was given.
class MprisTestPlayer {
 public:
  explicit MprisTestPlayer(const QString& name) {
    player_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAROVELL_TEST_SUPPORT "/mpris_player.py"), name});
    ready_ = next() == "ready";
  }
  ~MprisTestPlayer() { vanish(); }
  MprisTestPlayer(const MprisTestPlayer&) = delete;
  MprisTestPlayer& operator=(const MprisTestPlayer&) = delete;

  bool isReady() const { return ready_; }
  // One order of the player's input language (see the script); returns once
  // the player has set the properties and sent its signals.
  bool tell(const std::string& order) {
    QByteArray line = QByteArray::fromStdString(order);
    line.replace('\n', ' ');  // one order per line
    player_.write(line + '\n');
    return next() == "done";
  }
  // The next call the player was given, as its JSON line; empty when none
  // comes within 10 s.
  std::string nextCall() { return next(); }
  // Gone without a word, as a player that crashes.
  void vanish() {
    player_.kill();
    player_.waitForFinished();
  }

 private:
  std::string next() {
    while (!player_.canReadLine())
      if (!player_.waitForReadyRead(10000)) return {};
    return player_.readLine().trimmed().toStdString();
  }

  QProcess player_;
  bool ready_{false};
};

}  // namespace runner::testing_support
