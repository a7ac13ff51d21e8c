#include "toolkit/views/overlay.h"

#include <algorithm>

#include "toolkit/views/layout_views.h"

namespace tk {

namespace {
// The content first, then the entries over it at the content's size. Only
// the content is hit: entries float over it without taking its input.
class RenderOverlayLayers final : public RenderBox {
 protected:
  QSizeF performLayout(const BoxConstraints& constraints) override {
    if (children().empty()) return constraints.smallest();
    RenderBox* content = children().front();
    content->layout(constraints);
    content->setOffset({0, 0});
    const BoxConstraints entryConstraints = BoxConstraints::tight(content->size());
    for (auto it = children().begin() + 1; it != children().end(); ++it) {
      (*it)->layout(entryConstraints);
      (*it)->setOffset({0, 0});
    }
    return content->size();
  }
  bool hitTestChildren(HitTestResult& result, QPointF position) override {
    return !children().empty() && children().front()->hitTest(result, position);
  }
};

class OverlayLayers final : public MultiChildRenderObjectView {
 public:
  using MultiChildRenderObjectView::MultiChildRenderObjectView;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderOverlayLayers>(); }
};
}  // namespace

std::unique_ptr<StateBase> Overlay::createState() const { return std::make_unique<OverlayState>(); }

OverlayState::EntryId OverlayState::insert(ViewPtr view) {
  const EntryId id = nextId_++;
  setState([&] { entries_.emplace_back(id, std::move(view)); });
  return id;
}

void OverlayState::replace(EntryId id, ViewPtr view) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e.first == id; });
  if (it == entries_.end()) return;
  setState([&] { it->second = std::move(view); });
}

void OverlayState::remove(EntryId id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e.first == id; });
  if (it == entries_.end()) return;
  setState([&] { entries_.erase(it); });
}

const RenderBox* OverlayState::renderBox() const {
  return mounted() ? static_cast<const Element&>(context()).renderBox() : nullptr;
}

ViewPtr OverlayState::build(BuildContext&) {
  // The content always comes first, so an empty one still holds its place.
  std::vector<ViewPtr> layers{view().child ? view().child : SizedBox::shrink()};
  // Keyed by id, so an entry keeps its element while others come and go.
  for (const auto& [id, entry] : entries_)
    layers.push_back(makeKeyed<Builder>(Key(static_cast<std::int64_t>(id)), [entry](BuildContext&) { return entry; }));
  return make<OverlayLayers>(std::move(layers));
}

}  // namespace tk
