#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A sound server of the test's own: Debian's PulseAudio with no configuration
// of its own (no hardware, no session bus), null sinks as its devices, a
// socket in a private folder. Its clients (pactl, pacat) are started with
// that address, never the session's. Killed with everything it started.
class PrivatePulseServer final {
 public:
  PrivatePulseServer() = default;
  ~PrivatePulseServer() {
    for (auto& client : clients_) stopProcess(*client);
    stopProcess(server_);
  }
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  // The address as a client takes it; valid before the server runs.
  std::string address() const { return "unix:" + socketPath().toStdString(); }
  QString socketPath() const { return folder_.filePath(QStringLiteral("native")); }

  // Starts the server with `modules` loaded (each "name arguments") and
  // waits until it answers.
  bool start(const QStringList& modules = {}) {
    QStringList arguments = {QStringLiteral("--daemonize=no"),      QStringLiteral("-n"),
                             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--realtime=no"),       QStringLiteral("--high-priority=no"),
                             QStringLiteral("--disable-shm=yes"),   QStringLiteral("--log-target=stderr"),
                             QStringLiteral("--log-level=error"),
                             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socketPath()};
    for (const QString& module : modules) arguments << QStringLiteral("--load=") + module;
    server_.setProcessEnvironment(environment(false));
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(QStringLiteral("pulseaudio"), arguments);
    if (!server_.waitForStarted(5000)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (server_.state() != QProcess::Running) return false;
      if (pactl({QStringLiteral("info")})) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Ends the server at once, as a crash would: its socket stays behind.
  void kill() {
    server_.kill();
    server_.waitForFinished(5000);
  }

  // Runs pactl against this server; whether it succeeded. Its output in `out`.
  bool pactl(const QStringList& arguments, QString* out = nullptr) {
    QProcess process;
    process.setProcessEnvironment(environment(true));
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000)) return false;
    if (out) *out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
  QString pactlOutput(const QStringList& arguments) {
    QString out;
    pactl(arguments, &out);
    return out;
  }

  // Loads a module ("name arguments") into the running server; its index,
  // empty when it failed.
  QString load(const QString& module) {
    const qsizetype space = module.indexOf(' ');
    QString index;
    const bool loaded = space < 0 ? pactl({QStringLiteral("load-module"), module}, &index)
                                  : pactl({QStringLiteral("load-module"), module.left(space), module.mid(space + 1)}, &index);
    return loaded ? index : QString();
  }

  // A client playing silence to `sink` (or recording from `source`), with
  // extra stream properties; it runs until stopped or the server ends.
  QProcess& play(const QString& sink, const QStringList& properties = {}) {
    return client({QStringLiteral("--playback"), QStringLiteral("--device=") + sink}, properties, true);
  }
  QProcess& record(const QString& source, const QStringList& properties = {}) {
    return client({QStringLiteral("--record"), QStringLiteral("--device=") + source}, properties, false);
  }
  static void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
  }

 private:
  QProcessEnvironment environment(bool client) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing of the session's: no display to ask, no bus to join, no
    // configuration or cookie of the user's.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PULSE_COOKIE", "PULSE_CLIENTCONFIG"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), folder_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), folder_.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + folder_.filePath("no-bus"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + folder_.filePath("no-bus"));
    if (client) env.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(address()));
    return env;
  }

  QProcess& client(QStringList arguments, const QStringList& properties, bool playing) {
    for (const QString& property : properties) arguments << QStringLiteral("--property=") + property;
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(true));
    if (playing)
      process->setStandardInputFile(QStringLiteral("/dev/zero"));
    else
      process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QStringLiteral("pacat"), arguments);
    process->waitForStarted(5000);
    clients_.push_back(std::move(process));
    return *clients_.back();
  }

  QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/pulse-XXXXXX")};
  QProcess server_;
  std::vector<std::unique_ptr<QProcess>> clients_;
};

}  // namespace testing_support
