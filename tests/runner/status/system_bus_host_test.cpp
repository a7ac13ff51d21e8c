// The program's host with its Wi-Fi, Bluetooth and position on the system
// bus, as the program starts it, against NetworkManager, BlueZ and GeoClue on
// a private bus, with the real UI layer loaded: what the services say reaches
// the panel.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "runner/desktop_host.h"
#include "support/bluez_mock.h"
#include "support/network_manager_mock.h"
#include "toolkit/engine/view_root.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using ::testing_support::BlueZMock;
using ::testing_support::BusMock;
using testing_support::DesktopHost;
using ::testing_support::NetworkManagerMock;
using ::testing_support::PrivateBus;

// Standard error, where the program logs, goes to a file while this lives.
class CapturedStandardError final {
 public:
  CapturedStandardError() {
    if (!file_.open()) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(file_.handle(), STDERR_FILENO);
  }
  ~CapturedStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  std::string text() {
    std::fflush(stderr);
    QFile read(file_.fileName());
    return read.open(QIODevice::ReadOnly) ? read.readAll().toStdString() : std::string();
  }

 private:
  QTemporaryFile file_;
  int saved_{-1};
};

class SystemBusHostTest : public ::testing::Test {
 protected:
  SystemBusHostTest() {
    ::testing_support::qtApp();
    tk::FrameScheduler::instance().reset();
  }
  ~SystemBusHostTest() override {
    host.reset();
    tk::FrameScheduler::instance().reset();
  }

  void start() {
    host = std::make_unique<DesktopHost>(scheduler, true);
    log = standardError.text();
  }
  // Until the program has logged `line` `times` times in all.
  bool logs(const std::string& line, std::size_t times) {
    return ::testing_support::waitForBus([&] {
      const std::string text = standardError.text();
      std::size_t count = 0;
      for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
      return count >= times;
    });
  }

  // What the panel tells a screen reader now, its labels joined by " | ".
  std::string panelSays() {
    auto* root = dynamic_cast<tk::ViewRoot*>(host->view().engine().rootView().get());
    if (!root) return {};
    QStringList labels;
    for (const tk::SemanticsNode& node : root->semantics()) labels.push_back(node.label);
    return labels.join(" | ").toStdString();
  }
  // Moves time on a frame at a time, letting Qt's events (the bus's among
  // them) in, until the panel says `text` or a few seconds pass.
  bool panelComesToSay(const std::string& text) {
    return ::testing_support::waitForBus([&] {
      scheduler.advance(tk::FrameScheduler::kFrameInterval);
      return panelSays().find(text) != std::string::npos;
    });
  }

  CapturedStandardError standardError;
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  PrivateBus bus;
  std::unique_ptr<DesktopHost> host;
  std::string log;
};

TEST_F(SystemBusHostTest, TheServicesNetworkAndBatteryReachThePanel) {
  ASSERT_TRUE(bus.isRunning());
  NetworkManagerMock networkManager(bus);
  ASSERT_TRUE(networkManager.isRunning());
  networkManager.join(QStringLiteral("Office"));
  BlueZMock bluez(bus);
  ASSERT_TRUE(bluez.isRunning());
  const QString keyboard = bluez.addDevice(QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("Keyboard"));
  bluez.pair(QStringLiteral("AA:BB:CC:DD:EE:03"));
  bluez.connect(QStringLiteral("AA:BB:CC:DD:EE:03"));
  bluez.setBattery(keyboard, QVariant::fromValue<uchar>(64));
  // The network's name needs the program's access to the position.
  BusMock geoclue(bus, ::testing_support::busTemplate("geoclue.py"), QStringLiteral("org.freedesktop.GeoClue2"));
  ASSERT_TRUE(geoclue.isRunning());

  start();
  EXPECT_NE(log.find("Wi-Fi: NetworkManager\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Bluetooth: BlueZ\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Location: GeoClue\n"), std::string::npos) << log;

  EXPECT_TRUE(panelComesToSay("Wi-Fi Office")) << panelSays();
  EXPECT_TRUE(panelComesToSay("Bluetooth Keyboard 64 percent")) << panelSays();

  // Connections as they happen, and a network joined.
  bluez.addDevice(QStringLiteral("AA:BB:CC:DD:EE:04"), QStringLiteral("Headphones"));
  bluez.pair(QStringLiteral("AA:BB:CC:DD:EE:04"));
  bluez.connect(QStringLiteral("AA:BB:CC:DD:EE:04"));
  EXPECT_TRUE(panelComesToSay("Headphones connected")) << panelSays();
  bluez.disconnect(QStringLiteral("AA:BB:CC:DD:EE:04"));
  EXPECT_TRUE(panelComesToSay("Headphones disconnected")) << panelSays();
  networkManager.join(QStringLiteral("Home"));
  EXPECT_TRUE(panelComesToSay("Home")) << panelSays();
}

TEST_F(SystemBusHostTest, MissingServicesAreLoggedAsUnavailableAndTheirComingAndGoingToo) {
  ASSERT_TRUE(bus.isRunning());
  start();
  EXPECT_NE(log.find("Wi-Fi: unavailable\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Bluetooth: unavailable\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Location: unavailable\n"), std::string::npos) << log;
  for (int frame = 0; frame < 60; ++frame) {
    QCoreApplication::processEvents();
    scheduler.advance(tk::FrameScheduler::kFrameInterval);
  }
  EXPECT_EQ(panelSays().find("Wi-Fi"), std::string::npos) << panelSays();
  EXPECT_EQ(panelSays().find("Bluetooth"), std::string::npos) << panelSays();

  auto networkManager = std::make_unique<NetworkManagerMock>(bus);
  ASSERT_TRUE(networkManager->isRunning());
  EXPECT_TRUE(logs("Wi-Fi: NetworkManager\n", 1));
  networkManager->stop();
  EXPECT_TRUE(logs("Wi-Fi: unavailable\n", 2));
}

// The program itself, started against the private bus: its log names the
// services' backends.
TEST_F(SystemBusHostTest, TheProgramLogsTheBackendsOfTheServicesThatAnswer) {
  ASSERT_TRUE(bus.isRunning());
  NetworkManagerMock networkManager(bus);
  BlueZMock bluez(bus);
  ASSERT_TRUE(networkManager.isRunning() && bluez.isRunning());

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  program.setProcessEnvironment(environment);
  program.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/Marovell", {});
  ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
  QByteArray seen;
  const QByteArray expected[] = {"Wi-Fi: NetworkManager\n", "Bluetooth: BlueZ\n", "Location: unavailable\n"};
  const bool allSeen = ::testing_support::waitForBus(
      [&] {
        seen += program.readAllStandardError();
        return std::all_of(std::begin(expected), std::end(expected), [&](const QByteArray& l) { return seen.contains(l); });
      },
      std::chrono::seconds(30));
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  EXPECT_TRUE(program.waitForFinished(30000));
  EXPECT_TRUE(allSeen) << seen.toStdString();
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace runner
