#pragma once

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "macos/Runner/now_playing/NowPlayingChannel.h"
#include "platform/applications/event_monitors.h"
#include "runner/simulated_desktop_services.h"

namespace runner::testing_support {

// Every platform service of the now-playing source, simulated.
struct SimulatedNowPlayingServices : SimulatedDesktopServices {
  platform::SimulatedEventMonitors monitors;

  NowPlayingServices services() { return {audio, paths, bundles, applications, accessibility, scripts, monitors}; }
};

// A resources folder of its own in a temporary directory, holding the adapter
// folder with an empty framework folder; the script is installed on demand.
class AdapterFolder {
 public:
  AdapterFolder() { QDir(dir_.path()).mkpath("MediaRemoteAdapter/MediaRemoteAdapter.framework"); }

  QString resources() const { return dir_.path(); }
  QString framework() const { return dir_.path() + "/MediaRemoteAdapter/MediaRemoteAdapter.framework"; }
  QString script() const { return dir_.path() + "/MediaRemoteAdapter/mediaremote-adapter.pl"; }

  // The adapter the build copies beside the test program.
  void installShippedAdapter() const {
    const auto shipped = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "MediaRemoteAdapter" /
                         "mediaremote-adapter.pl";
    QFile::remove(script());
    QFile::copy(QString::fromStdString(shipped.string()), script());
  }
  // The adapter's link to the desktop's players, which the build puts in the
  // framework folder beside the test program.
  void installShippedBridge() const {
    const auto shipped = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "MediaRemoteAdapter" /
                         "MediaRemoteAdapter.framework" / "marovell-mpris";
    QFile::remove(framework() + "/marovell-mpris");
    QFile::copy(QString::fromStdString(shipped.string()), framework() + "/marovell-mpris");
  }
  void installScript(const std::string& perl) const { write(script(), perl); }
  // Replaces a file of the framework folder at once, as the player would.
  void writeFrameworkFile(const QString& name, const std::string& contents) const {
    write(framework() + "/" + name, contents);
  }
  std::string frameworkFile(const QString& name) const {
    QFile file(framework() + "/" + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
  }

 private:
  static void write(const QString& path, const std::string& contents) {
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents.data(), static_cast<qint64>(contents.size()));
    file.commit();
  }

  QTemporaryDir dir_;
};

}  // namespace runner::testing_support
