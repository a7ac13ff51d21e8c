/*
 * Holds one process-wide flag for reduced motion together with its listeners. The flag is filled
 * by the first read, which asks the desktop, or by an explicit set, and later reads use the stored
 * value.
 */
#include "toolkit/motion/motion_settings.h"

#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

#include "toolkit/foundation/listener_list.h"

namespace tk {

namespace {

struct MotionState {
  // Empty means that nobody has read or set the flag since the start or the last reset.
  std::optional<bool> reduce;
  ListenerList<> listeners;
};

MotionState& state() {
  static MotionState s;
  return s;
}

// Reads the desktop's own setting files; both are small ini files, so this is
// cheap enough for the first read of the flag.
bool desktopAsksToReduceMotion() {
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without a QGuiApplication the answer is false, and reduceMotion() keeps that answer, so the
  // application should exist before the first read.
  if (!app || QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) return false;
  QSettings gtk(config + QStringLiteral("/gtk-3.0/settings.ini"), QSettings::IniFormat);
  const QVariant animations = gtk.value(QStringLiteral("Settings/gtk-enable-animations"));
  if (animations.isValid()) {
    const QString text = animations.toString().trimmed().toLower();
    // Any other value falls through to the KDE check, so either desktop's file can ask for less
    // motion.
    if (text == QLatin1String("false") || text == QLatin1String("0")) return true;
  }
  QSettings kde(config + QStringLiteral("/kdeglobals"), QSettings::IniFormat);
  bool ok = false;
  const double factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
  // A missing or non-numeric entry leaves ok false; a factor of 0.5 only speeds things up and does
  // not count.
  return ok && factor == 0.0;
}

}  // namespace

bool MotionSettings::reduceMotion() {
  auto& s = state();
  if (!s.reduce) s.reduce = desktopAsksToReduceMotion();
  return *s.reduce;
}

void MotionSettings::setReduceMotion(bool reduce) {
  auto& s = state();
  // An unset flag counts as false here, without asking the desktop.
  const bool before = s.reduce.value_or(false);
  // Stored before the listeners run, so that they read the new value.
  s.reduce = reduce;
  if (before != reduce) s.listeners.notify();
}

ListenerId MotionSettings::addListener(std::function<void()> listener) {
  return state().listeners.add(std::move(listener));
}

void MotionSettings::removeListener(ListenerId id) { state().listeners.remove(id); }

void MotionSettings::reset() { state().reduce.reset(); }

}  // namespace tk
