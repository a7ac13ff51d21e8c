/*
 * Keeps one process-wide colour scheme and notifies listeners when it flips. The first read
 * derives it from the palette and installs an event filter that keeps it in step; setting a scheme
 * makes the filter ignore palette changes until a reset. Later reads return the stored value
 * without looking at the palette.
 */
#include "toolkit/views/color_scheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <optional>

namespace tk {

namespace {

ColorScheme schemeOfPalette() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return ColorScheme::light;
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                              : ColorScheme::light;
}

struct SchemeState {
  std::optional<ColorScheme> scheme;
  bool set{false};  // by setColorScheme(), not read from the palette
  ListenerList<> listeners;
};

SchemeState& state() {
  static SchemeState s;
  return s;
}

void changeTo(ColorScheme scheme) {
  auto& s = state();
  // An unread scheme counts as light: setting dark first notifies, setting light first does not.
  const ColorScheme before = s.scheme.value_or(ColorScheme::light);
  s.scheme = scheme;
  if (before != scheme) s.listeners.notify();
}

// Hears the application's palette change while the scheme follows it. It
// lives as long as the application, which owns it.
class PaletteWatcher final : public QObject {
 public:
  explicit PaletteWatcher(QCoreApplication* app) : QObject(app) { app->installEventFilter(this); }
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == parent() && event->type() == QEvent::ApplicationPaletteChange && !state().set)
      changeTo(schemeOfPalette());
    return false;
  }
};

void watchPalette() {
  // The QPointer turns null when the application deletes the watcher, so a later application gets
  // a new one.
  static QPointer<PaletteWatcher> watcher;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app && !watcher) watcher = new PaletteWatcher(app);
}

}  // namespace

ColorScheme ColorSchemeSettings::colorScheme() {
  auto& s = state();
  if (!s.scheme) {
    // Watching starts with the first derived value, since a stored value would otherwise go stale
    // when the palette changes.
    watchPalette();
    s.scheme = schemeOfPalette();
  }
  return *s.scheme;
}

void ColorSchemeSettings::setColorScheme(ColorScheme scheme) {
  state().set = true;
  changeTo(scheme);
}

ListenerId ColorSchemeSettings::addListener(std::function<void()> listener) {
  return state().listeners.add(std::move(listener));
}

void ColorSchemeSettings::removeListener(ListenerId id) { state().listeners.remove(id); }

void ColorSchemeSettings::reset() {
  auto& s = state();
  // Listeners stay registered and are not called here.
  s.set = false;
  s.scheme.reset();
}

}  // namespace tk
