/*
 * Runs a program to its end through QProcess, or only records the request and reports a preset
 * result.
 */
#include "platform/processes/process_runner.h"

#include <QProcess>

namespace platform {

std::optional<int> QtProcessRunner::runAndWait(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments, QIODevice::ReadOnly);
  // -1 means no time limit, here and in the wait below.
  if (!process.waitForStarted(-1)) return std::nullopt;
  process.waitForFinished(-1);
  return process.exitCode();
}

std::optional<int> SimulatedProcessRunner::runAndWait(const QString& program, const QStringList& arguments) {
  // Recorded before the failure check, so runs() also lists starts that were made to fail.
  runs_.emplace_back(program, arguments);
  if (startFails_) return std::nullopt;
  return 0;
}

}  // namespace platform
