/*
 * Drives a view tree without a window, on a clock that moves only when told. Construction installs
 * a ManualScheduler as the process's own and puts a ViewRoot on it; teardown undoes this in
 * reverse. Input calls hand synthetic events straight to the root, and the pump calls then advance
 * the clock so the resulting frames and timers run. Queries read back what the tree holds by
 * walking its elements, listing its semantics nodes or painting it into an image.
 */
#include "toolkit/testing/view_tester.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "toolkit/views/text_runs.h"

namespace tk {

void ensureGuiApplication() {
  if (QCoreApplication::instance()) return;
  // Set before the application is constructed, because Qt picks its platform plugin there. A
  // non-empty value from the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A QApplication (not only a QGuiApplication) so widget tests in the same
  // program can share it. It lives for the rest of the process.
  static int argc = 1;
  // Static because QApplication keeps referring to argc and argv for as long as it exists.
  static char name[] = "view_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

ViewTester::ViewTester() : ownScheduler_(std::make_unique<ManualScheduler>()) {
  scheduler_ = ownScheduler_.get();
  ensureGuiApplication();
  FrameScheduler::instance().reset();
  scope_ = std::make_unique<ScopedScheduler>(*scheduler_);
  root_ = std::make_unique<ViewRoot>();
}

// ownScheduler_ stays null here, so the caller's scheduler must outlive the tester.
ViewTester::ViewTester(ManualScheduler& scheduler) : scheduler_(&scheduler) {
  ensureGuiApplication();
  FrameScheduler::instance().reset();
  scope_ = std::make_unique<ScopedScheduler>(*scheduler_);
  root_ = std::make_unique<ViewRoot>();
}

ViewTester::~ViewTester() {
  // The tree goes first, while the scheduler is still installed, so teardown code that asks for
  // Scheduler::instance() finds one. Ending the scope leaves the process with none.
  root_.reset();
  FrameScheduler::instance().reset();
  scope_.reset();
}

void ViewTester::pumpView(ViewPtr view, QSizeF size) {
  root_->setSize(size, root_->devicePixelRatio());
  root_->setView(std::move(view));
  pump();
}

void ViewTester::setSize(QSizeF size, double devicePixelRatio) { root_->setSize(size, devicePixelRatio); }

void ViewTester::pump(Duration d) {
  if (d > Duration(0)) {
    scheduler_->advance(d);
    return;
  }
  // Like a frame arriving: move the clock to a scheduled frame's time.
  scheduler_->advance(Duration(0));
  // The advance by zero above may itself have led to a frame request, so the frame time is read
  // only now. With the clock at 10 ms and a frame due at 16 ms, this advances 6 ms.
  if (auto due = FrameScheduler::instance().scheduledFrameTime()) {
    const auto now = scheduler_->monotonicNow();
    scheduler_->advance(*due > now ? *due - now : Duration(0));
  }
}

bool ViewTester::pumpAndSettle(Duration timeout) {
  pump();
  Duration elapsed{0};
  while (hasScheduledFrame()) {
    // Only the loop's own frames count towards the timeout, not the first pump(). A zero timeout
    // therefore still allows that pump before giving up.
    if (elapsed >= timeout) return false;
    pump(FrameScheduler::kFrameInterval);
    elapsed += FrameScheduler::kFrameInterval;
  }
  return true;
}

std::vector<Element*> ViewTester::findAll(const std::function<bool(const Element&)>& match) const {
  std::vector<Element*> found;
  // Parents are visited before their children, so find() returns the outermost match when several
  // nest.
  std::function<void(Element&)> visit = [&](Element& e) {
    if (match(e)) found.push_back(&e);
    e.visitChildren(visit);
  };
  if (Element* root = root_->rootElement()) visit(*root);
  return found;
}

Element* ViewTester::find(const Key& key) const {
  auto all = findAll([&key](const Element& e) { return e.view()->key() == key; });
  return all.empty() ? nullptr : all.front();
}

QRectF ViewTester::rectOf(const Element* element) const {
  const RenderBox* target = element ? element->renderBox() : nullptr;
  const RenderBox* root = root_->renderRoot();
  // An empty rect has its centre at (0, 0), so tapping an element that has no box lands there.
  if (!target || !root) return {};
  return rectWithin(*root, *target).value_or(QRectF());
}

void ViewTester::hover(QPointF position) {
  pointer_ = position;
  root_->handlePointer({PointerEvent::Kind::hover, position, 0});
}

void ViewTester::exitWindow() { root_->handlePointer({PointerEvent::Kind::exit, pointer_, 0}); }

void ViewTester::press(QPointF position) {
  pointer_ = position;
  // Held until release() or cancel(); meanwhile moveTo() sends move events instead of hover.
  buttons_ = Qt::LeftButton;
  root_->handlePointer({PointerEvent::Kind::down, position, buttons_});
}

void ViewTester::moveTo(QPointF position) {
  pointer_ = position;
  root_->handlePointer({buttons_ ? PointerEvent::Kind::move : PointerEvent::Kind::hover, position, buttons_});
}

void ViewTester::release() {
  buttons_ = 0;
  root_->handlePointer({PointerEvent::Kind::up, pointer_, 0});
}

void ViewTester::cancel() {
  buttons_ = 0;
  root_->handlePointer({PointerEvent::Kind::cancel, pointer_, 0});
}

void ViewTester::tap(QPointF position) {
  press(position);
  release();
}

void ViewTester::drag(QPointF from, QPointF delta, int steps, Duration stepTime) {
  press(from);
  // At least one step, which avoids dividing by zero and ensures that the pointer reaches the end
  // point.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    pump(stepTime);
    // Each position is computed from the start, not added up, so rounding does not build up: a
    // delta of 100 in 5 steps gives 20, 40, 60, 80, 100.
    moveTo(from + delta * (double(i) / steps));
  }
  release();
}

void ViewTester::scroll(QPointF position, QPointF delta) {
  pointer_ = position;
  root_->handlePointer({PointerEvent::Kind::scroll, position, buttons_, delta});
}

void ViewTester::sendKey(int key, KeyEvent::Kind kind, const QString& text) { root_->handleKey({kind, key, text}); }

void ViewTester::type(const QString& text) {
  for (const QChar c : text) {
    // Qt's key codes for Latin letters equal their upper-case characters, so 'a' is sent as
    // Qt::Key_A with "a" as its text.
    const int key = c.toUpper().unicode();
    sendKey(key, KeyEvent::Kind::down, QString(c));
    sendKey(key, KeyEvent::Kind::up, QString(c));
  }
}

std::vector<QString> ViewTester::semanticsLabels() const {
  std::vector<QString> labels;
  for (const SemanticsNode& node : semantics())
    if (!node.label.isEmpty()) labels.push_back(node.label);
  return labels;
}

bool ViewTester::hasSemanticsLabel(const QString& label) const { return findSemantics(label).has_value(); }

std::optional<SemanticsNode> ViewTester::findSemantics(const QString& label) const {
  for (const SemanticsNode& node : semantics())
    if (node.label == label) return node;
  return std::nullopt;
}

bool ViewTester::tapSemantics(const QString& label) {
  // A matching node without a tap action is passed over, so a later node with the same label can
  // still be tapped.
  for (const SemanticsNode& node : semantics())
    if (node.label == label && node.onTap) {
      node.onTap();
      return true;
    }
  return false;
}

bool ViewTester::hasText(const QString& text) const {
  // The isText test keeps a label on some other kind of node from counting as shown text.
  for (const SemanticsNode& node : semantics())
    if (node.isText && node.label == text) return true;
  // Text hidden from accessibility still counts as shown, and so does a
  // line of styled runs as the text it reads.
  return !findAll([&text](const Element& e) {
            if (const auto* runs = dynamic_cast<const tk::TextRuns*>(e.view().get())) return runs->text() == text;
            const auto* view = dynamic_cast<const tk::Text*>(e.view().get());
            return view && view->text == text;
          }).empty();
}

QImage ViewTester::paint(double devicePixelRatio) const {
  const QSizeF logical = root_->size();
  // Rounded up so a partial pixel at the edge is kept: 100.5 wide at ratio 1.5 gives 151. At least
  // 1 by 1, as a QPainter cannot open on a null image.
  QImage image(std::max(1, int(std::ceil(logical.width() * devicePixelRatio))),
               std::max(1, int(std::ceil(logical.height() * devicePixelRatio))), QImage::Format_ARGB32_Premultiplied);
  // Fonts are sized for the screen's resolution; paint at the same one.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Dots per inch to dots per metre: 96 / 0.0254 rounds to 3780.
    const int dpm = int(std::lround(screen->logicalDotsPerInchX() / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
  }
  image.setDevicePixelRatio(devicePixelRatio);
  // A new QImage's pixels are uninitialised.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  root_->paint(painter);
  return image;
}

QColor ViewTester::colorAt(const QImage& image, QPointF logical) {
  const double dpr = image.devicePixelRatio();
  // Floor, not truncation: -0.5 becomes -1 and is rejected as outside, where a plain cast would
  // read pixel 0.
  const int x = int(std::floor(logical.x() * dpr));
  const int y = int(std::floor(logical.y() * dpr));
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return QColor(Qt::transparent);
  return QColor::fromRgba(image.pixel(x, y));
}

}  // namespace tk
