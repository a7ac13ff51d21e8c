#pragma once

#include <memory>

namespace tk {

// The declarative view layer's two central kinds. A View is an immutable
// description rebuilt from state; a BuildContext is the place of a view in the
// live tree, through which builders look up inherited values.
class View;
class BuildContext;
using ViewPtr = std::shared_ptr<const View>;

}  // namespace tk
