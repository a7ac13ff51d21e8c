/*
 * Puts one item in the status bar and keeps it as long as the controller lives. install()
 * completes the item in a local, with its icon, names and menu, and only then stores it in the
 * member that marks it as installed. The icon is the image asset when one is found and is
 * otherwise painted here; the menu command goes through quit() to the application.
 */
#include "macos/Runner/panel/StatusItemController.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <string>

namespace runner {

namespace {

constexpr double kIconSize = 18;
// Drawn at twice the point size so it stays sharp on dense screens.
constexpr double kIconScale = 2;

// A rectangle given with its origin at the bottom-left of the icon.
QRectF fromBottomLeft(double x, double y, double width, double height) {
  // Qt's y axis points down, so y is flipped: the dot, at y 6.25 and 5.5 high, gets its top at 18
  // - 6.25 - 5.5 = 6.25.
  return QRectF(x, kIconSize - y - height, width, height);
}

}  // namespace

StatusItemController::StatusItemController(platform::StatusBar& statusBar, platform::ImageAssets& imageAssets,
                                           platform::Application& application, platform::Logger& logger)
    : statusBar_(statusBar), imageAssets_(imageAssets), application_(application), logger_(logger) {}

void StatusItemController::install() {
  // 1.
  if (statusItem_) return;
  // 2.
  auto item = statusBar_.addItem();
  // 3.
  item->setImage(makeIcon(), true);
  item->setToolTip(QStringLiteral("Marovell"));
  item->setAccessibleName(QStringLiteral("Marovell"));
  // 4.
  item->setMenu({platform::MenuCommand{QStringLiteral("Quit Marovell"), QStringLiteral("q"), [this] { quit(); }}},
                false);
  // 5.
  statusItem_ = std::move(item);
  // 6.
  logger_.log(std::string("StatusItem: installed, visible=") + (statusItem_->isVisible() ? "true" : "false"));
}

void StatusItemController::quit() { application_.terminate(); }

QImage StatusItemController::makeIcon() {
  if (auto designed = imageAssets_.imageNamed(QString::fromLatin1(kIconName))) {
    // The log line gives points, so 36 pixels at ratio 2 read as 18; a ratio of zero or less
    // counts as 1.
    const double ratio = designed->devicePixelRatio() > 0 ? designed->devicePixelRatio() : 1;
    const auto width = static_cast<long>(std::trunc(designed->width() / ratio));
    const auto height = static_cast<long>(std::trunc(designed->height() / ratio));
    logger_.log("StatusItem: using the designed icon (" + std::to_string(width) + "x" + std::to_string(height) +
                " pt)");
    return *designed;
  }
  return drawnIcon();
}

QImage StatusItemController::drawnIcon() {
  const int pixels = static_cast<int>(kIconSize * kIconScale);
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set before painting starts, the shapes below are given in points, 18 across 36
  // pixels.
  image.setDevicePixelRatio(kIconScale);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawRoundedRect(fromBottomLeft(1.25, 5.75, 9.75, 6.5), 3.25, 3.25);
  painter.drawEllipse(fromBottomLeft(12.5, 6.25, 5.5, 5.5));
  return image;
}

}  // namespace runner
