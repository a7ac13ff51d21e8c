/*
 * Builds the pill and card contents for running and for finished transfers, handing each to the
 * shell as an Activity whose collapsed and expanded builders make the same view with a different
 * flag. For running transfers the fraction comes from the single transfer or from overallFraction,
 * passes through SmoothValue, and the gliding value then feeds the bar, the percentage and the
 * byte count together. Button taps go out through DownloadControl and then call the touch
 * callback. Icons start as glyphs and change once the host answers with an image that decodes. The
 * functions at the end turn operations, sizes, times and fractions into the wording the views
 * show.
 */
#include "ui/providers/files/download_activity.h"

#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/files/byte_size_format.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/files/file_card_parts.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using namespace file_cards;

// Set on completion activities alone; the activity for running transfers is given no lifetime
// here.
constexpr auto kCompleteLifetime = std::chrono::seconds(5);
constexpr auto kRevealDismissDelay = tk::milliseconds(600);
constexpr auto kSmoothMin = tk::milliseconds(250);
constexpr auto kSmoothMax = tk::milliseconds(1500);
const QColor kButtonFill{255, 255, 255, 41};  // 16 %

// Numbers of the completion cards made so far, so every card has a new id.
std::atomic<std::uint64_t> completeSequence{0};

struct OperationWords {
  TransferOperation operation;
  const char* verb;
  const char* glyph;
  const char* headline;
};

// The `other` row has to stay last, because wordsOf returns the last row for an operation it does
// not find.
constexpr OperationWords kOperationWords[] = {
    {TransferOperation::downloading, "Downloading", "arrow_downward", "Download Complete"},
    {TransferOperation::receiving, "Receiving", "arrow_downward", "Download Complete"},
    {TransferOperation::copying, "Copying", "copy_all", "Copy Complete"},
    {TransferOperation::uploading, "Uploading", "arrow_upward", "Upload Complete"},
    {TransferOperation::decompressing, "Extracting", "folder_zip", "Extraction Complete"},
    {TransferOperation::compressing, "Compressing", "folder_zip", "Compression Complete"},
    {TransferOperation::duplicating, "Duplicating", "copy_all", "Copy Complete"},
    {TransferOperation::other, "Transferring", "swap_vert", "Transfer Complete"},
};

const OperationWords& wordsOf(TransferOperation operation) {
  for (const OperationWords& w : kOperationWords)
    if (w.operation == operation) return w;
  return kOperationWords[std::size(kOperationWords) - 1];
}

tk::ViewPtr row(std::vector<tk::ViewPtr> children,
                tk::CrossAxisAlignment cross = tk::CrossAxisAlignment::center) {
  return tk::make<tk::Row>(std::move(children), tk::MainAxisAlignment::start, cross, tk::MainAxisSize::max);
}

tk::ViewPtr column(std::vector<tk::ViewPtr> children) {
  return tk::make<tk::Column>(std::move(children), tk::MainAxisAlignment::center, tk::CrossAxisAlignment::start,
                              tk::MainAxisSize::min);
}

// The null dimension is left open, so a gap takes up room along one axis only: width in a row,
// height in a column.
tk::ViewPtr gap(double width) { return tk::make<tk::SizedBox>(width, std::nullopt); }
tk::ViewPtr vgap(double height) { return tk::make<tk::SizedBox>(std::nullopt, height); }

tk::ViewPtr oneLine(const QString& text, tk::TextStyle style) {
  return tk::make<tk::Text>(text, std::move(style), 1, true);
}

// ---- SmoothValue ----

// Shows a value that glides linearly to each new target, at the pace the
// targets arrive: over the time since the previous change, kept to
// 250..1500 ms. The first value shows at once.
class SmoothValue final : public tk::StatefulView {
 public:
  using BuildFn = std::function<tk::ViewPtr(double shown)>;
  SmoothValue(double target, BuildFn builder) : target(target), builder(std::move(builder)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  double target;
  BuildFn builder;
};

class SmoothValueState final : public tk::State<SmoothValue> {
 public:
  void initState() override {
    // With both ends equal, shown() gives the target whatever the controller's value is, so
    // nothing moves until the first change.
    from_ = to_ = view().target;
    lastChange_ = tk::Scheduler::instance().monotonicNow();
    // No glide runs at these 300 ms: didUpdateView sets a duration before each forward().
    controller_ = tk::AnimationController::create(tk::milliseconds(300));
    controller_->setValue(1.0);
  }

  void didUpdateView(const SmoothValue& old) override {
    // A rebuild with an unchanged target leaves a running glide and lastChange_ alone, so the pace
    // is measured between real changes and not between rebuilds.
    if (view().target == old.target) return;
    const tk::MonoTime now = tk::Scheduler::instance().monotonicNow();
    // Must come before to_ and the controller change, since shown() still needs the old glide. A
    // change arriving halfway from 0.2 to 0.6 starts the next glide at 0.4, so the bar does not
    // jump.
    from_ = shown();
    to_ = view().target;
    const auto since = std::chrono::duration_cast<tk::Duration>(now - lastChange_);
    // Targets 800 ms apart glide over 800 ms; a gap of 40 ms is raised to 250 ms and one of 10 s
    // is cut to 1500 ms.
    controller_->setDuration(std::clamp<tk::Duration>(since, kSmoothMin, kSmoothMax));
    lastChange_ = now;
    // Restarting at 0 makes shown() begin at from_, the value that was on display a moment ago.
    controller_->forward(0.0);
  }

  void dispose() override { controller_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    // The builder is looked up through view() on each call, so a rebuild that brings a new closure
    // with the same target takes effect without a new glide.
    return tk::make<tk::AnimatedBuilder>(
        controller_, [this](tk::BuildContext&, const tk::ViewPtr&) { return view().builder(shown()); });
  }

 private:
  double shown() const { return from_ + (to_ - from_) * controller_->value(); }

  tk::AnimationControllerPtr controller_;
  double from_{0};
  double to_{0};
  tk::MonoTime lastChange_{};
};

std::unique_ptr<tk::StateBase> SmoothValue::createState() const { return std::make_unique<SmoothValueState>(); }

// ---- FileIcon ----

// The icon of a file's type once the host answers; the fallback glyph at 70 %
// of the edge before that and when it has none.
class FileIcon final : public tk::StatefulView {
 public:
  // The name is part of the key so that another file gets a fresh state, whose initState asks for
  // that file's icon; a state kept across names would go on showing the first file's image.
  // `fallback` is kept as a view, so its text must outlive the icon, as the literals in
  // kOperationWords do.
  FileIcon(std::string name, std::string_view fallback, double edge)
      : tk::StatefulView(tk::Key("download-file-icon-" + name)),
        name(std::move(name)),
        fallback(fallback),
        edge(edge) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  std::string name;
  std::string_view fallback;
  double edge;
};

class FileIconState final : public tk::State<FileIcon> {
 public:
  void initState() override {
    // The aggregate view passes an empty name: no request is made and the fallback glyph stays.
    if (view().name.empty()) return;
    // The answer can arrive after this state has gone, and the callback uses `this`, so it goes
    // through the guard held as a member.
    DownloadControl::fileIcon(view().name).then(guard_.guard([this](const tk::Result<std::optional<tk::Bytes>>& r) {
      // A failed request, an answer without an icon and bytes that do not decode all end the same
      // way: image_ stays null and build keeps the glyph.
      if (!r.ok() || !r.value()) return;
      auto image = decodedImage(*r.value());
      if (image) setState([&] { image_ = std::move(image); });
    }));
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const double e = view().edge;
    tk::ViewPtr content = image_ ? tk::ViewPtr(tk::make<tk::Image>(image_, e, e))
                                 : tk::ViewPtr(tk::make<tk::Center>(glyph(view().fallback, 0.7 * e, kDimWhite)));
    return tk::make<tk::SizedBox>(e, e, content);
  }

 private:
  std::shared_ptr<const QImage> image_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> FileIcon::createState() const { return std::make_unique<FileIconState>(); }

// ---- FinderIcon ----

class FinderIcon final : public tk::StatefulView {
 public:
  std::unique_ptr<tk::StateBase> createState() const override;
};

// Follows the same path as FileIconState, but with one fixed request, so there is no name to key
// on or to test. The folder glyph fills the same 20 by 20 box, so the label beside it does not
// shift when the image arrives.
class FinderIconState final : public tk::State<FinderIcon> {
 public:
  void initState() override {
    DownloadControl::finderIcon().then(guard_.guard([this](const tk::Result<std::optional<tk::Bytes>>& r) {
      if (!r.ok() || !r.value()) return;
      auto image = decodedImage(*r.value());
      if (image) setState([&] { image_ = std::move(image); });
    }));
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    tk::ViewPtr content = image_ ? tk::ViewPtr(tk::make<tk::Image>(image_, 20.0, 20.0))
                                 : tk::ViewPtr(tk::make<tk::Center>(glyph("folder_open", 18)));
    return tk::make<tk::SizedBox>(20.0, 20.0, content);
  }

 private:
  std::shared_ptr<const QImage> image_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> FinderIcon::createState() const { return std::make_unique<FinderIconState>(); }

// ---- RoundButton ----

tk::ViewPtr roundButton(std::string_view symbol, const QString& label, std::function<void()> action) {
  constexpr double kEdge = 30;
  tk::ViewPtr circle = tk::make<tk::SizedBox>(
      kEdge, kEdge,
      tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = kButtonFill, .shape = tk::BoxShape::circle},
                                 tk::make<tk::Center>(glyph(symbol, 18))));
  // The radius is half of kEdge, so the press feedback follows the circle's outline; change the
  // two together.
  tk::ViewPtr pressable = tk::make<PressFeedback>(circle, tk::BorderRadius::all(15), 0.96);
  // The action is given twice, to the gesture detector for pointer taps and to the semantics node
  // for assistive technology. The button is announced by `label`, with the semantics of the glyph
  // inside left out.
  return tk::make<tk::Semantics>(
      tk::make<tk::GestureDetector>(pressable, action),
      tk::Semantics::Props{.label = label, .excludeSemantics = true, .button = true, .onTap = action});
}

// ---- DownloadContent ----

// The transfers are shared, never copied, between the activity's builders,
// each build and the views built: there may be hundreds of them.
using SharedTransfers = std::shared_ptr<const std::vector<DownloadTransfer>>;

// Immutable view of the running transfers. build() picks the fraction to follow, content() picks
// pill or card, and both layouts take the shown fraction as an argument, where null means that no
// progress is known.
class DownloadContent final : public tk::StatelessView {
 public:
  DownloadContent(SharedTransfers shared, bool expanded, std::function<void()> onTouch)
      : expanded(expanded), onTouch(std::move(onTouch)), transfers_(std::move(shared)) {}

  tk::ViewPtr build(tk::BuildContext&) const override {
    // Has to come first: single() and the lines below call front(), which is undefined on an empty
    // vector.
    if (transfers().empty()) return tk::SizedBox::shrink();
    // 1.-2. Aggregate or single, and the fraction it follows.
    const bool aggregate = transfers().size() >= 2;
    const DownloadTransfer& first = transfers().front();
    // With fractions 0.2 and 0.6 and a third transfer indeterminate, the target is 0.4. It is null
    // when the single transfer, or every one of several, is indeterminate.
    std::optional<double> target = aggregate ? overallFraction(transfers())
                                              : (first.indeterminate ? std::nullopt : std::optional(first.fraction));
    // 4. Every number derived from the fraction follows the smoothed value.
    if (!target) return content(std::nullopt);
    // SmoothValue calls this closure on later frames, so it holds a shared pointer that keeps this
    // view and its transfers alive for as long as the closure exists.
    return tk::make<SmoothValue>(*target, [self = shared()](double shown) { return self->content(shown); });
  }

  const std::vector<DownloadTransfer>& transfers() const { return *transfers_; }
  bool expanded;
  std::function<void()> onTouch;

 private:
  SharedTransfers transfers_;

  std::shared_ptr<const DownloadContent> shared() const {
    // A shared_ptr must already own the view, otherwise shared_from_this throws std::bad_weak_ptr.
    // A DownloadContent placed on the stack could therefore not be built.
    return std::static_pointer_cast<const DownloadContent>(shared_from_this());
  }

  bool aggregate() const { return transfers().size() >= 2; }
  // Needs a non-empty list, which the early return in build() ensures. With several transfers it
  // is merely the first, so callers test aggregate() before using it.
  const DownloadTransfer& single() const { return transfers().front(); }
  // False for an aggregate even if each of its transfers is paused, so the bar is then drawn at
  // full strength and no "Paused" appears.
  bool paused() const { return !aggregate() && single().isPaused; }

  // 3.
  QString title() const {
    return aggregate() ? QString::number(transfers().size()) + " transfers" : qs(single().name);
  }

  tk::ViewPtr icon(double edge) const {
    // The empty name makes FileIcon skip its request, so several transfers show the general
    // transfer glyph and not one file's icon.
    if (aggregate()) return tk::make<FileIcon>(std::string(), wordsOf(TransferOperation::other).glyph, edge);
    return tk::make<FileIcon>(single().name, wordsOf(single().operation).glyph, edge);
  }

  tk::ViewPtr bar(std::optional<double> shown, double height) const {
    tk::ViewPtr b = tk::make<TransferBar>(shown, height);
    return tk::make<tk::Opacity>(paused() ? 0.45 : 1.0, b);
  }

  // Reached directly for a null fraction and through SmoothValue otherwise, so during a glide the
  // whole pill or card is rebuilt with each new value.
  tk::ViewPtr content(std::optional<double> shown) const { return expanded ? card(shown) : pill(shown); }

  tk::ViewPtr pill(std::optional<double> shown) const {
    std::vector<tk::ViewPtr> head = {
        tk::make<tk::Expanded>(oneLine(title(), tk::TextStyle{.size = 14, .color = kWhite}))};
    // Without a fraction the percentage and its gap are both left out, and the title takes the
    // full width.
    if (shown) {
      head.push_back(gap(6));
      // Tabular figures give the digits equal widths, so the title beside them keeps its room
      // while the number counts and shifts only when a digit is added.
      head.push_back(tk::make<tk::Text>(QString::number(wholePercent(*shown)) + "%",
                                        tk::TextStyle{.size = 13, .weight = 500, .color = kDimWhite, .tabularFigures = true}, 1));
    }
    tk::ViewPtr body = row({icon(28), gap(10),
                            tk::make<tk::Expanded>(tk::make<tk::Column>(
                                std::vector<tk::ViewPtr>{row(std::move(head)), vgap(5), bar(shown, 3)},
                                tk::MainAxisAlignment::center, tk::CrossAxisAlignment::stretch, tk::MainAxisSize::min))});
    // Paused wins over the number in the spoken label: a transfer paused at 40 % still shows "40%"
    // in the pill but is announced as paused.
    QString state = paused() ? "paused" : shown ? QString::number(wholePercent(*shown)) + " percent" : "in progress";
    return labelled(tk::make<tk::Padding>(tk::EdgeInsets::symmetric(14, 0), body), title() + ", " + state + ".");
  }

  tk::ViewPtr card(std::optional<double> shown) const {
    const QString verb = qs(aggregate() ? transferVerb(TransferOperation::other) : transferVerb(single().operation));
    // 1. Head row.
    std::vector<tk::ViewPtr> head = {
        tk::make<StagedIcon>(icon(40)), gap(12),
        tk::make<tk::Expanded>(tk::make<StagedText>(column({
            oneLine(verb, tk::TextStyle{.size = 12, .color = kDimWhite}),
            oneLine(title(), tk::TextStyle{.size = 16, .weight = 600, .color = kWhite}),
        })))};
    // buttons() acts on single(), so with several transfers the controls would reach the first one
    // alone; the aggregate card has none.
    if (!aggregate()) {
      for (tk::ViewPtr& button : buttons()) {
        head.push_back(gap(8));
        head.push_back(tk::make<StagedControls>(button));
      }
    }
    // 3. The text row under the bar.
    std::vector<QString> status;
    // A single running transfer can read "3 min left · 40%", a paused one "Paused · 40%", and an
    // aggregate just "40%". The time left is dropped while paused.
    if (paused()) {
      status.push_back("Paused");
    } else if (!aggregate()) {
      if (auto left = formatTimeRemaining(single().secondsRemaining)) status.push_back(qs(*left));
    }
    if (shown) status.push_back(QString::number(wholePercent(*shown)) + "%");
    std::vector<tk::ViewPtr> texts = {tk::make<tk::Expanded>(leftLine(shown))};
    // Empty when neither a fraction nor a remaining time is known and nothing is paused; the left
    // line then has the row to itself.
    if (!status.empty()) {
      texts.push_back(gap(8));
      texts.push_back(tk::make<tk::Text>(QStringList(status.begin(), status.end()).join(" · "),
                                         tk::TextStyle{.size = 13, .color = kDimWhite, .tabularFigures = true}, 1));
    }
    tk::ViewPtr body = tk::make<tk::Column>(
        std::vector<tk::ViewPtr>{row(std::move(head)), vgap(14), tk::make<StagedControls>(bar(shown, 6)), vgap(10),
                                 tk::make<StagedControls>(row(std::move(texts)))},
        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::stretch, tk::MainAxisSize::max);
    return labelled(tk::make<tk::Padding>(tk::EdgeInsets::symmetric(20, 14), body), verb + " " + title() + ".");
  }

  tk::ViewPtr leftLine(std::optional<double> shown) const {
    const tk::TextStyle style{.size = 13, .color = kDimWhite};
    // One transfer shows its byte counts here, while several show their names, since the title
    // then holds just the number of transfers.
    if (!aggregate()) return oneLine(qs(sizeLine(single(), shown)), style);
    // Hundreds of names make a line far wider than the card: only the part
    // that can show is joined and laid out, once the width is known.
    return tk::make<tk::LayoutBuilder>([self = shared(), style](tk::BuildContext&, const tk::BoxConstraints& c) {
      return oneLine(joinedNames(self->transfers(), style, c.maxWidth), style);
    });
  }

  // The names joined by ", ", up to where the line is sure to be cut by its
  // ellipsis within `width`: a few letters' room past the width, so shaping
  // at the cut never reaches what shows. A short line is never measured; a
  // long one is measured as joined (the same shaping as its layout), at the
  // length its last measure says should reach past the width. Every letter
  // laid out is shaped several times, so the first measure comes at the
  // length that reaches past the width at 0.4 em a letter: most names are
  // wider, and a line of narrower ones is measured again further on.
  static QString joinedNames(const std::vector<DownloadTransfer>& transfers, const tk::TextStyle& style, double width) {
    constexpr double kGuessedEmsPerLetter = 0.4;
    constexpr qsizetype kShortestMeasuredLength = 16;
    // Four ems past the width are the spare room. At size 13 and width 300 the line has to exceed
    // 352 before joining stops.
    const double reach = width + 4 * style.size;
    std::optional<QFontMetricsF> metrics;
    QString line;
    // Without a bound on the width, every name shows: the line is never measured.
    qsizetype measureAt = std::numeric_limits<qsizetype>::max();
    if (std::isfinite(reach)) {
      // For a reach of 352 at size 13 the guess is 352 / 5.2, about 67.7 letters, so the first
      // measure comes at 68. The lower bound of 1 on the size avoids a division by zero, and the
      // cap of 1e6 keeps a very large finite width within the integer conversion.
      const double guessed = reach / (kGuessedEmsPerLetter * std::max(style.size, 1.0));
      measureAt = std::max(kShortestMeasuredLength, static_cast<qsizetype>(std::min(guessed, 1e6)) + 1);
    }
    for (const DownloadTransfer& t : transfers) {
      if (!line.isEmpty()) line += QStringLiteral(", ");
      line += qs(t.name);
      if (line.size() < measureAt) continue;
      // Created at the first measure and reused after it, so a line that stays short never builds
      // a font or its metrics.
      if (!metrics) metrics.emplace(style.font());
      const double advance = metrics->horizontalAdvance(line);
      // The name that crossed the limit stays in the line whole; the names after it are left out.
      if (advance > reach) break;
      // Names of marks that take no room could make the guess far too long:
      // it never more than doubles.
      const double perLetter = std::max(advance / static_cast<double>(line.size()), 1.0);
      // If 70 letters advance 280 against a reach of 352, each takes 4, the remaining 72 needs 18
      // more, and the next measure comes at 89, below the doubled length of 140. The floor of 1 on
      // perLetter keeps the division defined when the letters have no width.
      measureAt = std::min(2 * line.size(), line.size() + static_cast<qsizetype>((reach - advance) / perLetter) + 1);
    }
    return line;
  }

  static std::string sizeLine(const DownloadTransfer& t, std::optional<double> shown) {
    // An empty line still takes its place in the row, so the status stays at the right. The
    // dereference below relies on hasByteSizes() being false whenever totalUnits is empty.
    if (!t.hasByteSizes()) return t.indeterminate ? "Size unknown" : "";
    const std::int64_t total = *t.totalUnits;
    // Clamped before the conversion, so no product of a huge total overflows it.
    const double done = std::clamp(std::round(shown.value_or(0.0) * static_cast<double>(total)), 0.0,
                                   static_cast<double>(total));
    // Half of 3145728 bytes reads "1.5 MB of 3.0 MB". A very large total can round upwards as a
    // double, so the result is held to the integer total, which also stands in when the conversion
    // gives no integer.
    return formatByteSize(std::min(truncatedInteger(done).value_or(total), total)) + " of " + formatByteSize(total);
  }

  std::vector<tk::ViewPtr> buttons() const {
    std::vector<tk::ViewPtr> result;
    const DownloadTransfer& t = single();
    // The closures below hold copies of the id and of this callback, not `this`, so a tap does not
    // depend on the view that made the button still existing.
    auto touch = onTouch;
    if (t.isPausable) {
      // Captured as it was at build time, so the tap does what the visible symbol and label say.
      // The button itself changes when a new list of transfers is built.
      const bool paused = t.isPaused;
      result.push_back(roundButton(paused ? "play_arrow" : "pause", paused ? "Resume download" : "Pause download",
                                   [id = t.id, paused, touch] {
                                     if (paused) {
                                       DownloadControl::resume(id);
                                     } else {
                                       DownloadControl::pause(id);
                                     }
                                     if (touch) touch();
                                   }));
    }
    // Pausing and cancelling are independent: the result can hold both buttons, pause first, or
    // one, or none.
    if (t.isCancellable) {
      result.push_back(roundButton("close", "Cancel download", [id = t.id, touch] {
        DownloadControl::cancel(id);
        if (touch) touch();
      }));
    }
    return result;
  }

  static tk::ViewPtr labelled(tk::ViewPtr child, QString label) {
    // A live region asks assistive technology to announce label changes. The pill's label carries
    // the percentage, while the card's has just the verb and the title and so stays the same as
    // progress moves.
    return tk::make<tk::Semantics>(std::move(child), tk::Semantics::Props{.label = std::move(label), .liveRegion = true});
  }
};

// ---- DownloadCompleteContent ----

struct CompletedFile {
  std::string name;
  TransferOperation operation{TransferOperation::other};
  // Null leaves the "Show in Finder" button off the card.
  std::optional<std::string> path;
  std::optional<std::int64_t> sizeBytes;
  std::optional<std::string> kind;
};

// Shows one finished file. Nothing here animates a fraction, so build() goes straight to the pill
// or the card and wraps either in the same spoken label of headline and file name.
class DownloadCompleteContent final : public tk::StatelessView {
 public:
  DownloadCompleteContent(CompletedFile file, bool expanded, std::function<void()> onTouch,
                          std::function<void()> onDismiss)
      : file(std::move(file)), expanded(expanded), onTouch(std::move(onTouch)), onDismiss(std::move(onDismiss)) {}

  tk::ViewPtr build(tk::BuildContext&) const override {
    const QString headline = qs(completeHeadline(file.operation));
    tk::ViewPtr body = expanded ? card() : pill();
    return tk::make<tk::Semantics>(
        body, tk::Semantics::Props{.label = headline + ". " + qs(file.name) + ".", .liveRegion = true});
  }

  CompletedFile file;
  bool expanded;
  std::function<void()> onTouch;
  std::function<void()> onDismiss;

 private:
  tk::ViewPtr headlineRow(double fontSize) const {
    return tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<CheckPop>(fontSize + 2, kSystemGreen, QColor(Qt::black)), gap(5),
            tk::make<tk::Flexible>(oneLine(qs(completeHeadline(file.operation)),
                                           tk::TextStyle{.size = fontSize, .weight = 500, .color = kSystemGreen}))},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  }

  tk::ViewPtr fileIcon(double edge) const {
    return tk::make<FileIcon>(file.name, wordsOf(file.operation).glyph, edge);
  }

  tk::ViewPtr pill() const {
    tk::ViewPtr body = row({fileIcon(26), gap(10),
                            tk::make<tk::Expanded>(column({headlineRow(11), vgap(1),
                                                           oneLine(qs(file.name), tk::TextStyle{.size = 12, .weight = 600, .color = kWhite})}))});
    return tk::make<tk::Padding>(tk::EdgeInsets::symmetric(14, 0), body);
  }

  tk::ViewPtr card() const {
    tk::ViewPtr badge = tk::make<CheckPop>(20.0, kSystemGreen, QColor(Qt::white), tk::Border{QColor(Qt::black), 2.0});
    // The box is larger than the 44 px icon, so the check badge can sit over the icon's corner and
    // reach beyond it.
    tk::ViewPtr iconBox = tk::make<tk::SizedBox>(
        52.0, 48.0,
        tk::make<tk::Stack>(std::vector<tk::ViewPtr>{
            tk::make<tk::Positioned>(tk::Positioned::Edges{0.0, 0.0, {}, {}, {}, {}}, fileIcon(44)),
            tk::make<tk::Positioned>(tk::Positioned::Edges{{}, {}, -2.0, -2.0, {}, {}}, badge)}));
    std::vector<tk::ViewPtr> texts = {headlineRow(12), vgap(2),
                                      oneLine(qs(file.name), tk::TextStyle{.size = 17, .weight = 600, .color = kWhite})};
    // The gap belongs to the detail line, so a file with neither size nor kind leaves no empty
    // space under its name.
    if (auto detail = completedDetailLine(file.kind, file.sizeBytes)) {
      texts.push_back(vgap(2));
      texts.push_back(oneLine(qs(*detail), tk::TextStyle{.size = 12, .color = kDimWhite}));
    }
    std::vector<tk::ViewPtr> rows = {
        row({tk::make<StagedIcon>(iconBox), gap(12), tk::make<tk::Expanded>(tk::make<StagedText>(column(std::move(texts))))})};
    if (file.path) {
      rows.push_back(vgap(12));
      rows.push_back(tk::make<StagedControls>(showInFinder(*file.path)));
    }
    return tk::make<tk::Padding>(
        tk::EdgeInsets::symmetric(20, 14),
        tk::make<tk::Column>(std::move(rows), tk::MainAxisAlignment::center, tk::CrossAxisAlignment::stretch,
                             tk::MainAxisSize::max));
  }

  tk::ViewPtr showInFinder(const std::string& path) const {
    // The path and both callbacks are captured by value, since the tap and the delayed dismissal
    // can outlast this view. The file is revealed and the touch reported at once; the dismissal
    // follows 600 ms later, and an empty callback is skipped.
    auto tap = [path, touch = onTouch, dismiss = onDismiss] {
      DownloadControl::reveal(path);
      if (touch) touch();
      // Scheduled apart from the view, which may be gone by then: the shell's
      // dismissal guards itself.
      if (dismiss) tk::Scheduler::instance().scheduleOnce(kRevealDismissDelay, dismiss);
    };
    tk::ViewPtr face = tk::make<tk::Container>(tk::Container::Props{
        .height = 36.0,
        .decoration = tk::BoxDecoration{.color = kButtonFill, .borderRadius = tk::BorderRadius::all(9)},
        .child = tk::make<tk::Center>(tk::make<tk::Row>(
            std::vector<tk::ViewPtr>{tk::make<FinderIcon>(), gap(7),
                                     tk::make<tk::Text>("Show in Finder",
                                                        tk::TextStyle{.size = 15, .weight = 600, .color = kWhite}, 1)},
            tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min))});
    return tk::make<tk::Semantics>(
        tk::make<tk::GestureDetector>(tk::make<PressFeedback>(face, tk::BorderRadius::all(9), 0.96), tap),
        tk::Semantics::Props{.label = "Show in Finder", .excludeSemantics = true, .button = true, .onTap = tap});
  }
};

}  // namespace

Activity buildDownloadActivity(std::vector<DownloadTransfer> list, std::function<void()> onTouch) {
  // The list is moved into one shared vector that both builders capture, so building the pill or
  // the card copies a pointer and not the transfers.
  auto transfers = std::make_shared<const std::vector<DownloadTransfer>>(std::move(list));
  Activity activity;
  // A fixed id: the activity made for the next list of transfers has the same identity as this
  // one, unlike completion cards.
  activity.id = "downloads";
  activity.priority = ActivityPriority::alert;
  activity.collapsedBuilder = [transfers, onTouch](tk::BuildContext&, LifecycleState) {
    return tk::make<DownloadContent>(transfers, false, onTouch);
  };
  activity.expandedBuilder = [transfers, onTouch](tk::BuildContext&, LifecycleState) {
    return tk::make<DownloadContent>(transfers, true, onTouch);
  };
  activity.expandable = true;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  return activity;
}

Activity buildDownloadCompleteActivity(std::optional<std::string> kind, std::string name,
                                       std::function<void()> onTouch, std::function<void()> onDismiss,
                                       TransferOperation operation, std::optional<std::string> path,
                                       std::optional<std::int64_t> sizeBytes) {
  // The initialisers follow the field order of CompletedFile, not the parameter order: `kind` is
  // the first parameter but the last field. Both are optional strings like `path`, so swapping
  // those two would still compile.
  CompletedFile file{std::move(name), operation, std::move(path), sizeBytes, std::move(kind)};
  Activity activity;
  // The increment is atomic and yields the new number, so the first card is "download-complete-1"
  // and two simultaneous calls cannot get the same id.
  activity.id = "download-complete-" + std::to_string(++completeSequence);
  activity.priority = ActivityPriority::alert;
  activity.collapsedBuilder = [file, onTouch, onDismiss](tk::BuildContext&, LifecycleState) {
    return tk::make<DownloadCompleteContent>(file, false, onTouch, onDismiss);
  };
  activity.expandedBuilder = [file, onTouch, onDismiss](tk::BuildContext&, LifecycleState) {
    return tk::make<DownloadCompleteContent>(file, true, onTouch, onDismiss);
  };
  activity.expandable = true;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  activity.lifetime = kCompleteLifetime;
  return activity;
}

// A plain mean that ignores size: a small file at 1.0 and a huge one at 0.0 give 0.5.
// Indeterminate transfers count neither in the sum nor in the divisor, and null comes back when
// none is left, which also avoids dividing by zero.
std::optional<double> overallFraction(const std::vector<DownloadTransfer>& transfers) {
  double sum = 0;
  int count = 0;
  for (const DownloadTransfer& t : transfers) {
    if (t.indeterminate) continue;
    sum += t.fraction;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

std::optional<std::string> formatTimeRemaining(std::optional<double> seconds) {
  // Missing, infinite, NaN and negative estimates give no text, so the card leaves the time out.
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return std::nullopt;
  if (*seconds < 60) return "less than a minute left";
  // Rounded to minutes before the split into hours, so 3590 s becomes 60 minutes and reads "1 hr
  // left", never "60 min left". 5400 s reads "1 hr 30 min left".
  std::optional<std::int64_t> minutes = roundedInteger(*seconds / 60.0);
  if (!minutes) return std::nullopt;
  if (*minutes < 60) return std::to_string(*minutes) + " min left";
  const std::int64_t hours = *minutes / 60;
  const std::int64_t rest = *minutes % 60;
  if (rest == 0) return std::to_string(hours) + " hr left";
  return std::to_string(hours) + " hr " + std::to_string(rest) + " min left";
}

std::string completeHeadline(TransferOperation operation) { return wordsOf(operation).headline; }
std::string transferVerb(TransferOperation operation) { return wordsOf(operation).verb; }
// The view points at a string literal in the table, so it stays valid for the whole run and
// FileIcon can keep it without a copy.
std::string_view transferFallbackGlyph(TransferOperation operation) { return wordsOf(operation).glyph; }

int wholePercent(double fraction) {
  // The nudge keeps 0.29 × 100 (just under 29 in binary) at 29.
  const double percent = std::floor(fraction * 100.0 + 0.000000001);
  // Written as a negation so that NaN also gives 0, since converting NaN to int is undefined. The
  // floor above means 0.999 shows 99, and larger fractions than 1 stop at 100.
  if (!(percent > 0)) return 0;
  return static_cast<int>(std::min(percent, 100.0));
}

std::string completedSizeText(std::int64_t bytes) {
  // In this range whole kilobytes are shown: 1536 bytes read "2 KB" and 1048575 read "1024 KB".
  // One byte more goes to formatByteSize and reads "1.0 MB".
  if (bytes >= 1024 && bytes <= 1048575) {
    return std::to_string(static_cast<std::int64_t>(std::round(static_cast<double>(bytes) / 1024.0))) + " KB";
  }
  return formatByteSize(bytes);
}

std::optional<std::string> completedDetailLine(const std::optional<std::string>& kind,
                                               std::optional<std::int64_t> sizeBytes) {
  // The size comes first whatever is present: 1572864 bytes and the kind "zip archive" give "1.5
  // MB · Zip Archive". An empty kind counts as missing, so no separator is left dangling.
  std::vector<std::string> parts;
  if (sizeBytes) parts.push_back(completedSizeText(*sizeBytes));
  if (kind && !kind->empty()) parts.push_back(titleCase(*kind));
  if (parts.empty()) return std::nullopt;
  std::string line = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) line += " · " + parts[i];
  return line;
}

std::string titleCase(std::string_view text) {
  // Empty pieces are kept so that repeated spaces survive the join.
  QStringList pieces = qs(text).split(' ', Qt::KeepEmptyParts);
  for (QString& piece : pieces) {
    if (piece.isEmpty()) continue;
    // A whole code point, so a first letter outside the basic plane is kept intact.
    const qsizetype firstLength = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
    // The rest of the word is left as it is, so "PDF document" becomes "PDF Document" and not "Pdf
    // Document". The tail is taken from the original piece, so a first letter whose capital form
    // is longer does no harm.
    piece = piece.left(firstLength).toUpper() + piece.mid(firstLength);
  }
  return pieces.join(' ').toStdString();
}

}  // namespace ui
