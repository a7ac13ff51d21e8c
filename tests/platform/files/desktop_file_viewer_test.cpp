#include "platform/files/desktop_file_viewer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "platform/test_qt_app.h"
#include "platform/windows/dragging.h"

namespace platform {
namespace {

// A file manager of the test's own: it notes each request and answers it,
// with an error when told to.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  struct Request {
    QString method;
    QStringList uris;
  };

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(DesktopFileViewer::kInterface)) return false;
    requests.push_back({message.member(), message.arguments().value(0).toStringList()});
    connection.send(failing ? message.createErrorReply(QDBusError::Failed, QStringLiteral("no window"))
                            : message.createReply());
    return true;
  }

  std::vector<Request> requests;
  bool failing{false};
};

// A session bus of the test's own, so nothing reaches the user's desktop, with
// the viewer's connection to it and another for the fake file manager.
class DesktopFileViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApp();
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon_.waitForStarted(5000)) << "dbus-daemon is missing: scripts/install-deps.sh installs it";
    ASSERT_TRUE(daemon_.waitForReadyRead(5000));
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    ASSERT_FALSE(address_.isEmpty());
    ASSERT_TRUE(QDBusConnection::connectToBus(address_, kViewerConnection).isConnected());
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus(kViewerConnection);
    QDBusConnection::disconnectFromBus(kManagerConnection);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }

  void startFileManager() {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, kManagerConnection);
    ASSERT_TRUE(bus.registerVirtualObject(DesktopFileViewer::kObjectPath, &manager));
    ASSERT_TRUE(bus.registerService(DesktopFileViewer::kService));
  }
  DesktopFileViewer viewer() {
    return DesktopFileViewer([] { return QDBusConnection(kViewerConnection); },
                             [this](const QUrl& folder) { opened.push_back(folder); });
  }
  // Runs Qt's loop, where the bus's answers arrive, until `done` or a while.
  static bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  // Lets every answer to earlier requests arrive: answers come in order, so
  // once a request that ends in the default handler has, they all have.
  void settle(DesktopFileViewer& shown) {
    manager.failing = true;
    const std::filesystem::path marker = std::filesystem::path(root.path().toStdString()) / "marker";
    std::filesystem::create_directories(marker);
    shown.selectItem(marker / "item");
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty() && localFilePath(opened.back()) == marker; }));
    opened.pop_back();
  }

  static inline const QString kViewerConnection = QStringLiteral("viewer");
  static inline const QString kManagerConnection = QStringLiteral("file-manager");
  QTemporaryDir root;
  FakeFileManager manager;
  std::vector<QUrl> opened;

 private:
  QProcess daemon_;
  QString address_;
};

TEST_F(DesktopFileViewerTest, AsksTheFileManagerToShowTheItemByItsExactUri) {
  startFileManager();
  const std::filesystem::path folder = root.path().toStdString();
  const std::filesystem::path item = folder / "caf\xE9 #1?.png";
  std::ofstream(item) << "x";
  DesktopFileViewer shown = viewer();
  shown.selectItem(item);
  ASSERT_TRUE(pumpUntil([&] { return !manager.requests.empty(); }));
  EXPECT_EQ(manager.requests[0].method, "ShowItems");
  ASSERT_EQ(manager.requests[0].uris.size(), 1);
  EXPECT_EQ(localFilePath(QUrl(manager.requests[0].uris[0], QUrl::StrictMode)), item);

  shown.openFolder(folder);
  ASSERT_TRUE(pumpUntil([&] { return manager.requests.size() == 2; }));
  EXPECT_EQ(manager.requests[1].method, "ShowFolders");
  EXPECT_EQ(manager.requests[1].uris, QStringList{localFileUrl(folder).toString(QUrl::FullyEncoded)});
  settle(shown);
  EXPECT_TRUE(opened.empty()) << "the file manager answered: no folder opens besides";
}

TEST_F(DesktopFileViewerTest, WithoutAFileManagerOpensTheFolderOnlyAndNeverTheItem) {
  const std::filesystem::path folder = root.path().toStdString();
  const std::filesystem::path item = folder / "setup.sh";
  std::ofstream(item) << "#!/bin/sh\n";
  for (const bool managerFails : {false, true}) {
    SCOPED_TRACE(managerFails ? "a file manager that fails" : "no file manager on the bus");
    if (managerFails) startFileManager();
    manager.failing = true;
    opened.clear();
    DesktopFileViewer shown = viewer();
    shown.selectItem(item);
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(localFilePath(opened[0]), folder);

    // What is not a folder is never handed to the default handler.
    shown.openFolder(item);
    shown.selectItem(folder / "gone" / "file.txt");
    settle(shown);
    EXPECT_EQ(opened.size(), 1u);
  }
}

}  // namespace
}  // namespace platform
