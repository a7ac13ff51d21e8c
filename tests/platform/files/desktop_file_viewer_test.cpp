#include "platform/files/desktop_file_viewer.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "platform/test_qt_app.h"
#include "platform/windows/dragging.h"
#include "support/private_bus.h"

namespace platform {
namespace {

using testing_support::PrivateBus;
using testing_support::waitForBus;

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
  DesktopFileViewerTest() { ::testing_support::qtApp(); }
  void SetUp() override {
    ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon is missing: scripts/install-deps.sh installs it";
    viewerBus_ = std::make_unique<QDBusConnection>(bus_.connect());
  }

  void startFileManager() {
    managerBus_ = std::make_unique<QDBusConnection>(bus_.connect());
    ASSERT_TRUE(managerBus_->registerVirtualObject(DesktopFileViewer::kObjectPath, &manager));
    ASSERT_TRUE(managerBus_->registerService(DesktopFileViewer::kService));
  }
  DesktopFileViewer viewer() {
    return DesktopFileViewer([this] { return *viewerBus_; },
                             [this](const QUrl& folder) { opened.push_back(folder); });
  }
  // Lets every answer to earlier requests arrive: answers come in order, so
  // once a request that ends in the default handler has, they all have.
  void settle(DesktopFileViewer& shown) {
    manager.failing = true;
    const std::filesystem::path marker = std::filesystem::path(root.path().toStdString()) / "marker";
    std::filesystem::create_directories(marker);
    shown.selectItem(marker / "item");
    ASSERT_TRUE(waitForBus([&] { return !opened.empty() && localFilePath(opened.back()) == marker; }));
    opened.pop_back();
  }

  QTemporaryDir root;
  FakeFileManager manager;
  std::vector<QUrl> opened;

 private:
  PrivateBus bus_{PrivateBus::Standing::Session};
  std::unique_ptr<QDBusConnection> viewerBus_;
  std::unique_ptr<QDBusConnection> managerBus_;
};

TEST_F(DesktopFileViewerTest, AsksTheFileManagerToShowTheItemByItsExactUri) {
  startFileManager();
  const std::filesystem::path folder = root.path().toStdString();
  const std::filesystem::path item = folder / "caf\xE9 #1?.png";
  std::ofstream(item) << "x";
  DesktopFileViewer shown = viewer();
  shown.selectItem(item);
  ASSERT_TRUE(waitForBus([&] { return !manager.requests.empty(); }));
  EXPECT_EQ(manager.requests[0].method, "ShowItems");
  ASSERT_EQ(manager.requests[0].uris.size(), 1);
  EXPECT_EQ(localFilePath(QUrl(manager.requests[0].uris[0], QUrl::StrictMode)), item);

  shown.openFolder(folder);
  ASSERT_TRUE(waitForBus([&] { return manager.requests.size() == 2; }));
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
    ASSERT_TRUE(waitForBus([&] { return !opened.empty(); }));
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
