#pragma once

namespace ui {

// The pill's lifecycle: what the shell shows and how it reacts to the pointer.
enum class LifecycleState { collapsed, hover, expanded, interactive, collapsing };

}  // namespace ui
