/*
 * Chooses the words for a call from its event and optional length. The app and title are trimmed
 * afresh on each use, hasApp() and hasTitle() test the trimmed forms, and the longer texts branch
 * on those tests, so a field of blanks counts as missing. These methods store nothing, so they can
 * be called in any order.
 */
#include "ui/providers/call_activity.h"

#include "ui/providers/duration_format.h"

namespace ui {

// ---- CallCopy ----

QString CallCopy::app() const { return QString::fromStdString(event_.appName).trimmed(); }

QString CallCopy::title() const { return event_.title ? QString::fromStdString(*event_.title).trimmed() : QString(); }

QString CallCopy::kind() const { return event_.video ? QStringLiteral("Video") : QStringLiteral("Voice"); }

bool CallCopy::hasApp() const { return !app().isEmpty(); }

bool CallCopy::hasTitle() const { return !title().isEmpty(); }

std::optional<QString> CallCopy::lengthText() const {
  // An unknown length is not the same as zero, which is still formatted as text.
  if (!length_) return std::nullopt;
  return QString::fromStdString(formatDuration(*length_));
}

QString CallCopy::name() const {
  if (hasTitle()) return title();
  if (hasApp()) return app();
  return QStringLiteral("Call in progress");
}

QString CallCopy::endedName() const {
  if (hasTitle()) return title();
  if (hasApp()) return app();
  return QStringLiteral("Call");
}

QString CallCopy::openLabel() const { return hasApp() ? app() : QStringLiteral("call"); }

QString CallCopy::subtitle() const {
  const QString dot = QStringLiteral(" \u00B7 ");
  if (ended()) {
    if (hasTitle()) return hasApp() ? app() + dot + QStringLiteral("Call ended") : QStringLiteral("Call ended");
    return hasApp() ? kind() + dot + QStringLiteral("Call ended") : QStringLiteral("Call ended");
  }
  // A title and an app give "App · Video", a title alone "Video", and an app alone "Video · Live",
  // since name() then already shows the app.
  if (hasTitle()) return hasApp() ? app() + dot + kind() : kind();
  return hasApp() ? kind() + dot + QStringLiteral("Live") : QStringLiteral("Active call") + dot + kind();
}

QString CallCopy::semantics() const {
  if (ended()) {
    const auto text = lengthText();
    return text ? QStringLiteral("Call ended, ") + *text + QStringLiteral(".") : QStringLiteral("Call ended.");
  }
  if (!hasTitle() && !hasApp()) return QStringLiteral("Call in progress.");
  QString sentence = QStringLiteral("In a ") + kind().toLower() + QStringLiteral(" call, ");
  sentence += hasTitle() ? title() : app();
  if (hasApp()) sentence += QStringLiteral(" on ") + app();
  return sentence + QStringLiteral(".");
}

}  // namespace ui
