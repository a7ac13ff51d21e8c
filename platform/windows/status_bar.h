#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// One command of a status item's menu.
struct MenuCommand {
  QString title;
  // The key that triggers it with the platform's command modifier ("q").
  QString keyEquivalent;
  std::function<void()> action;
};

// An item in the desktop's status bar (the system tray). Removed when destroyed.
// Loop-thread only.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  // A template image is drawn in black with alpha; the bar tints it to suit
  // its own appearance.
  virtual void setImage(const QImage& image, bool isTemplate) = 0;
  virtual void setToolTip(const QString& toolTip) = 0;
  virtual void setAccessibleName(const QString& name) = 0;
  // The menu shown when the item is clicked. With `autoEnablesItems` false
  // every command stays enabled.
  virtual void setMenu(std::vector<MenuCommand> commands, bool autoEnablesItems) = 0;
  virtual bool isVisible() const = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  virtual std::unique_ptr<StatusItem> addItem() = 0;
};

// A status bar whose items tests inspect and whose menu commands they choose.
class SimulatedStatusBar final : public StatusBar {
 public:
  class Item final : public StatusItem {
   public:
    explicit Item(SimulatedStatusBar& bar) : bar_(&bar) {}
    ~Item() override;
    void setImage(const QImage& image, bool isTemplate) override;
    void setToolTip(const QString& toolTip) override { toolTip_ = toolTip; }
    void setAccessibleName(const QString& name) override { accessibleName_ = name; }
    void setMenu(std::vector<MenuCommand> commands, bool autoEnablesItems) override;
    bool isVisible() const override { return bar_ != nullptr && bar_->visible_; }

    const QImage& image() const { return image_; }
    bool isTemplate() const { return isTemplate_; }
    const QString& toolTip() const { return toolTip_; }
    const QString& accessibleName() const { return accessibleName_; }
    const std::vector<MenuCommand>& menu() const { return menu_; }
    bool autoEnablesItems() const { return autoEnablesItems_; }
    // Chooses the menu command with this title; false when there is none.
    bool choose(const QString& title) const;

   private:
    friend class SimulatedStatusBar;
    SimulatedStatusBar* bar_;
    QImage image_;
    bool isTemplate_{false};
    QString toolTip_;
    QString accessibleName_;
    std::vector<MenuCommand> menu_;
    bool autoEnablesItems_{true};
  };

  ~SimulatedStatusBar() override;
  std::unique_ptr<StatusItem> addItem() override;

  // Whether items show (a desktop without a tray hides them).
  void setVisible(bool visible) { visible_ = visible; }
  const std::vector<Item*>& items() const { return items_; }

 private:
  std::vector<Item*> items_;
  bool visible_{true};
};

// The real system tray through QSystemTrayIcon.
class QtStatusBar final : public StatusBar {
 public:
  std::unique_ptr<StatusItem> addItem() override;
};

}  // namespace platform
