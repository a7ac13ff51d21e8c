#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// Runs a program as a child process with an argument vector (never through a
// shell) and waits for it to end. Loop-thread only; it blocks while it waits.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // The exit code, or nullopt when the program could not be started.
  virtual std::optional<int> runAndWait(const QString& program, const QStringList& arguments) = 0;
};

class QtProcessRunner final : public ProcessRunner {
 public:
  std::optional<int> runAndWait(const QString& program, const QStringList& arguments) override;
};

// Records what it is asked to run; starts nothing.
class SimulatedProcessRunner final : public ProcessRunner {
 public:
  std::optional<int> runAndWait(const QString& program, const QStringList& arguments) override;

  void setStartFails(bool fails) { startFails_ = fails; }
  const std::vector<std::pair<QString, QStringList>>& runs() const { return runs_; }

 private:
  bool startFails_{false};
  std::vector<std::pair<QString, QStringList>> runs_;
};

}  // namespace platform
