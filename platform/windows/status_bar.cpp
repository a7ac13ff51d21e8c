/*
 * Implements status items twice: one kind records what it is given and runs a command by title,
 * the other drives a system tray icon with a menu. The caller owns the items of both. The
 * recording bar also lists its items by raw pointer, so bar and item each clear the other's link
 * when destroyed, in either order.
 */
#include "platform/windows/status_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>
#include <algorithm>

namespace platform {

// --- SimulatedStatusBar ---

SimulatedStatusBar::Item::~Item() {
  if (bar_ != nullptr) std::erase(bar_->items_, this);
}

void SimulatedStatusBar::Item::setImage(const QImage& image, bool isTemplate) {
  image_ = image;
  isTemplate_ = isTemplate;
}

void SimulatedStatusBar::Item::setMenu(std::vector<MenuCommand> commands, bool autoEnablesItems) {
  menu_ = std::move(commands);
  autoEnablesItems_ = autoEnablesItems;
}

// Only the first command with the title runs. A match without an action still returns true.
bool SimulatedStatusBar::Item::choose(const QString& title) const {
  for (const auto& command : menu_) {
    if (command.title == title) {
      if (command.action) command.action();
      return true;
    }
  }
  return false;
}

SimulatedStatusBar::~SimulatedStatusBar() {
  for (Item* item : items_) item->bar_ = nullptr;
}

std::unique_ptr<StatusItem> SimulatedStatusBar::addItem() {
  auto item = std::make_unique<Item>(*this);
  items_.push_back(item.get());
  return item;
}

// --- QtStatusBar ---

namespace {

// The tray does not tint template images itself, so they take the colour of
// the desktop's text.
QImage tinted(const QImage& image) {
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&result);
  // SourceIn keeps the image's alpha and replaces its colour. The palette is read here once, so a
  // later palette change shows only after another setImage.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(result.rect(), QApplication::palette().color(QPalette::WindowText));
  return result;
}

class QtStatusItem final : public StatusItem {
 public:
  void setImage(const QImage& image, bool isTemplate) override {
    QIcon icon(QPixmap::fromImage(isTemplate ? tinted(image) : image));
    icon.setIsMask(isTemplate);
    tray_.setIcon(icon);
    // The tray icon stays hidden until an image is first set.
    tray_.show();
  }
  void setToolTip(const QString& toolTip) override { tray_.setToolTip(toolTip); }
  // The tray offers no accessible name of its own; its menu carries it.
  void setAccessibleName(const QString& name) override { menu_.setAccessibleName(name); }
  void setMenu(std::vector<MenuCommand> commands, bool) override {
    menu_.clear();
    for (auto& command : commands) {
      QAction* action = menu_.addAction(command.title);
      if (!command.keyEquivalent.isEmpty()) {
        // A key equivalent of "q" becomes the shortcut "Ctrl+Q".
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + command.keyEquivalent.toUpper()));
        action->setShortcutVisibleInContextMenu(true);
      }
      QObject::connect(action, &QAction::triggered, [fn = std::move(command.action)] {
        if (fn) fn();
      });
    }
    tray_.setContextMenu(&menu_);
  }
  bool isVisible() const override { return QSystemTrayIcon::isSystemTrayAvailable() && tray_.isVisible(); }

 private:
  // Declared before tray_ so that it is destroyed after it: setContextMenu does not take ownership
  // of the menu.
  QMenu menu_;
  QSystemTrayIcon tray_;
};

}  // namespace

std::unique_ptr<StatusItem> QtStatusBar::addItem() { return std::make_unique<QtStatusItem>(); }

}  // namespace platform
