#pragma once

// A message bus of the test's own standing for the system bus, and services
// on it from python3-dbusmock's templates (Debian's, run with Debian's own
// interpreter) or from this folder's bus_templates. Each fixture starts its
// own; nothing reaches the machine's buses.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/testing/manual_scheduler.h"

namespace testing_support {

// Lets Qt's events in until `condition` holds or `limit` of real time passes:
// for work of other processes (a bus, a service) that the test cannot step.
inline bool waitForBus(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  QDeadlineTimer deadline(limit);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

// The same, running what `scheduler` has due between looks: a service's
// answers reach the program on the loop.
inline bool waitForBus(tk::ManualScheduler& scheduler, const std::function<bool()>& condition) {
  return waitForBus([&] {
    scheduler.runPending();
    return condition();
  });
}

inline QString busTemplate(const char* file) { return QStringLiteral(MAROVELL_BUS_TEMPLATES "/") + file; }

// A dbus-daemon on a socket in a folder of its own, with a session bus's
// open policy. While it lives DBUS_SYSTEM_BUS_ADDRESS (or, standing for the
// session bus, DBUS_SESSION_BUS_ADDRESS) names it, so the program's bus of
// that kind is this one. Not copyable.
class PrivateBus final {
 public:
  enum class Standing { System, Session };

  explicit PrivateBus(Standing standing = Standing::System)
      : variable_(standing == Standing::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS") {
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!folder_.isValid() || !file.open(QIODevice::WriteOnly)) return;
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>\n"
                   "<servicedir>%2</servicedir>\n"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(folder_.filePath(QStringLiteral("socket")), services())
                   .toUtf8());
    file.close();
    QDir().mkpath(services());
    // Services the bus starts on demand find it as their system bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("socket")));
    daemon_.setProcessEnvironment(environment);
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    previous_ = qgetenv(variable_);
    hadPrevious_ = qEnvironmentVariableIsSet(variable_);
    qputenv(variable_, address_.toUtf8());
  }
  ~PrivateBus() {
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    if (hadPrevious_) {
      qputenv(variable_, previous_);
    } else {
      qunsetenv(variable_);
    }
    stop();
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool isRunning() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }
  // The bus goes, as at the end of a session: everyone on it is cut off.
  void stop() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }

  // A new connection of the test's own; it ends with the bus.
  QDBusConnection connect() {
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    connections_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
  }

  // From now on the bus starts `service` from a dbusmock template when it is
  // called, as a desktop's bus starts services on demand.
  bool makeActivatable(const QString& service, const QString& templateName, const QString& parameters) {
    QFile file(services() + "/" + service + ".service");
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/usr/bin/python3 -m dbusmock --system --template %2 "
                              "--parameters '%3'\n")
                   .arg(service, templateName, parameters)
                   .toUtf8());
    file.close();
    if (!control_) control_ = std::make_unique<QDBusConnection>(connect());
    const QDBusMessage reload = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    return control_->call(reload, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
  }
  // The process that owns `service` now; 0 when none does.
  uint ownerProcess(const QString& service) {
    if (!control_) control_ = std::make_unique<QDBusConnection>(connect());
    return control_->interface()->servicePid(service).value();
  }

  bool hasOwner(const QString& service) {
    if (!control_) control_ = std::make_unique<QDBusConnection>(connect());
    return control_->interface()->isServiceRegistered(service).value();
  }

 private:
  QString services() const { return folder_.filePath(QStringLiteral("services")); }

  const char* variable_;
  QTemporaryDir folder_;
  QProcess daemon_;
  QString address_;
  QByteArray previous_;
  bool hadPrevious_{false};
  QStringList connections_;
  std::unique_ptr<QDBusConnection> control_;
};

// One python3-dbusmock service on a private bus, from a template of
// dbusmock's own ("networkmanager") or a file's path. Not copyable.
class BusMock final {
 public:
  BusMock(PrivateBus& bus, const QString& templateName, const QString& service,
          const QString& parameters = QStringLiteral("{}"))
      : bus_(bus), service_(service) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    process_.setProcessEnvironment(environment);
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments({QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                           QStringLiteral("--template"), templateName, QStringLiteral("--parameters"), parameters});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    running_ = process_.waitForStarted(5000) && waitForBus([&] { return bus_.hasOwner(service_); }, std::chrono::seconds(10));
    if (running_) connection_ = std::make_unique<QDBusConnection>(bus.connect());
  }
  ~BusMock() { stop(); }
  BusMock(const BusMock&) = delete;
  BusMock& operator=(const BusMock&) = delete;

  bool isRunning() const { return running_; }
  // Ends the service and waits until the bus has seen it go.
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
    waitForBus([&] { return !bus_.hasOwner(service_); });
    running_ = false;
  }

  // Calls a method of the mock and waits for its answer.
  QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service_, path, interface, method);
    message.setArguments(arguments);
    return connection_->call(message, QDBus::Block, 5000);
  }

 private:
  PrivateBus& bus_;
  QString service_;
  QProcess process_;
  bool running_{false};
  std::unique_ptr<QDBusConnection> connection_;
};

}  // namespace testing_support
