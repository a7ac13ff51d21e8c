#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/views/element.h"

namespace tk {

// Shows views above its child and inside its bounds: what must float over
// the content without a window of its own, such as tooltips. Every root puts
// one at the top of its tree, so any view below finds it with
// OverlayState::of(). Entries are laid out at the overlay's size, painted in
// the order they were inserted, and take no pointer input.
class Overlay final : public StatefulView {
 public:
  explicit Overlay(ViewPtr child) : child(std::move(child)) {}
  std::unique_ptr<StateBase> createState() const override;

  ViewPtr child;
};

class OverlayState final : public State<Overlay> {
 public:
  using EntryId = std::uint64_t;

  // The nearest overlay above `context`, or nullptr.
  static OverlayState* of(const BuildContext& context) { return context.findAncestorState<OverlayState>(); }

  // Shows `view` above everything inserted before it; returns its id.
  EntryId insert(ViewPtr view);
  // Shows `view` in place of an entry's view; an unknown id does nothing.
  void replace(EntryId id, ViewPtr view);
  // Removes an entry; an unknown id does nothing.
  void remove(EntryId id);
  // The overlay's box, in whose coordinates entries place themselves.
  const RenderBox* renderBox() const;

  ViewPtr build(BuildContext& context) override;

 private:
  std::vector<std::pair<EntryId, ViewPtr>> entries_;
  EntryId nextId_{1};
};

}  // namespace tk
