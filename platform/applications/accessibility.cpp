/*
 * Searches accessibility trees and simulates the accessibility interface in memory. Elements are
 * numbers that key the maps of attributes, failure flags, action names and timeouts, which are
 * guarded by mutex_. The set-up methods change these maps whatever the trust, while copying,
 * setting and acting fail until the process is trusted. performAction records an action and then
 * tells the observers, which sit behind a lock of their own; the two locks are not held together.
 */
#include "platform/applications/accessibility.h"

#include <unordered_set>

namespace platform {

namespace {

// The attribute's value on the element; null when either is missing.
template <typename Elements>
auto* findValue(Elements& elements, AXElement element, std::string_view attribute) {
  auto it = elements.find(element);
  using Pointer = decltype(&it->second.begin()->second);
  // Looks up without inserting, so a failed read leaves no empty entry behind. The pointer is
  // const when the map is, and it points into the map, so callers use it only while they hold the
  // lock.
  if (it == elements.end()) return Pointer{nullptr};
  auto found = it->second.find(attribute);
  return found == it->second.end() ? Pointer{nullptr} : &found->second;
}

}  // namespace

// Visits depth first, each parent before its children, and returns the first element that visit
// accepts. The root has depth 0: a maxDepth of 0 visits only the root, and 1 adds its children.
// The function passed as visit must not be empty.
std::optional<AXElement> findInTree(const Accessibility& accessibility, AXElement root, std::size_t maxDepth,
                                    const std::function<bool(AXElement element)>& visit) {
  struct Pending {
    AXElement element;
    std::size_t depth;
  };
  std::vector<Pending> stack{{root, 0}};
  std::unordered_set<AXElement> visited;
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    // An element can be on the stack more than once when parents share a child or the tree loops
    // back; this keeps it from being visited twice and ends such loops.
    if (!visited.insert(next.element).second) continue;
    if (visit(next.element)) return next.element;
    if (next.depth >= maxDepth) continue;
    // An element whose children cannot be read, or whose value is not a list of elements, counts
    // as a leaf and the search goes on.
    const auto children = accessibility.copyAttribute(next.element, "AXChildren");
    const auto* list = children ? std::get_if<std::vector<AXElement>>(&*children) : nullptr;
    if (!list) continue;
    // Reversed, so the first child comes off the stack first.
    for (auto child = list->rbegin(); child != list->rend(); ++child) stack.push_back({*child, next.depth + 1});
  }
  return std::nullopt;
}

// Held by shared pointer apart from the simulation, so that a Subscription can look for it after
// the simulation is gone. Each observer has a shared pointer as well, which keeps it alive while
// it is being called even if it is erased meanwhile.
struct SimulatedAccessibility::ActionObservers {
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<const ActionObserver>> observers;
  std::uint64_t lastId{0};
};

SimulatedAccessibility::SimulatedAccessibility() : actionObservers_(std::make_shared<ActionObservers>()) {}

SimulatedAccessibility::~SimulatedAccessibility() = default;

Subscription SimulatedAccessibility::observeActions(ActionObserver observer) {
  std::lock_guard lock(actionObservers_->mutex);
  // Ids count up from 1 and are not reused, so ending a subscription can erase only its own
  // observer.
  const std::uint64_t id = ++actionObservers_->lastId;
  actionObservers_->observers[id] = std::make_shared<const ActionObserver>(std::move(observer));
  // The weak pointer lets a subscription end after the simulation was destroyed; it then does
  // nothing.
  return Subscription([weak = std::weak_ptr<ActionObservers>(actionObservers_), id] {
    if (const auto observers = weak.lock()) {
      std::lock_guard lock(observers->mutex);
      observers->observers.erase(id);
    }
  });
}

void SimulatedAccessibility::setTrusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
}

// Sets only the answer to later prompts; the present trust stays as it is.
void SimulatedAccessibility::setTrustGrantedByPrompt(bool granted) {
  std::lock_guard lock(mutex_);
  grantedByPrompt_ = granted;
}

int SimulatedAccessibility::promptCount() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

AXElement SimulatedAccessibility::addApplication(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  // Adding a pid again returns its first element with its windows untouched.
  if (auto it = applications_.find(pid); it != applications_.end()) return it->second;
  const AXElement element = newElementLocked();
  applications_[pid] = element;
  // An empty list makes a read of the windows succeed with none, where a missing attribute would
  // make it fail.
  elements_[element]["AXWindows"] = std::vector<AXElement>{};
  return element;
}

AXElement SimulatedAccessibility::addWindow(AXElement application, std::string title, bool minimized) {
  std::lock_guard lock(mutex_);
  const AXElement window = newElementLocked();
  elements_[window]["AXTitle"] = std::move(title);
  elements_[window]["AXMinimized"] = minimized;
  auto& windows = elements_[application]["AXWindows"];
  // std::get below throws for any other type, so a value that is not a list of elements is
  // replaced by an empty list first.
  if (!std::holds_alternative<std::vector<AXElement>>(windows)) windows = std::vector<AXElement>{};
  std::get<std::vector<AXElement>>(windows).push_back(window);
  return window;
}

AXElement SimulatedAccessibility::addElement() {
  std::lock_guard lock(mutex_);
  return newElementLocked();
}

// Creates the element's entry and the attribute when they are missing, unlike setAttribute, which
// only overwrites.
void SimulatedAccessibility::setElementAttribute(AXElement element, std::string attribute, AXValue value) {
  std::lock_guard lock(mutex_);
  elements_[element][std::move(attribute)] = std::move(value);
}

void SimulatedAccessibility::removeElementAttribute(AXElement element, const std::string& attribute) {
  std::lock_guard lock(mutex_);
  if (auto it = elements_.find(element); it != elements_.end()) it->second.erase(attribute);
}

// The stored value is kept, so clearing the flag makes it readable again.
void SimulatedAccessibility::setAttributeFails(AXElement element, std::string attribute, bool fails) {
  std::lock_guard lock(mutex_);
  failing_[element][std::move(attribute)] = fails;
}

// Ignores trust and failure flags, so it shows what is stored even while copyAttribute fails.
std::optional<AXValue> SimulatedAccessibility::attribute(AXElement element, const std::string& attribute) const {
  std::lock_guard lock(mutex_);
  const AXValue* value = findValue(elements_, element, attribute);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::vector<std::pair<AXElement, std::string>> SimulatedAccessibility::performedActions() const {
  std::lock_guard lock(mutex_);
  return actions_;
}

std::optional<double> SimulatedAccessibility::messagingTimeout(AXElement element) const {
  std::lock_guard lock(mutex_);
  auto it = timeouts_.find(element);
  if (it == timeouts_.end()) return std::nullopt;
  return it->second;
}

void SimulatedAccessibility::setMessagingTimeout(AXElement element, double seconds) {
  std::lock_guard lock(mutex_);
  timeouts_[element] = seconds;
}

bool SimulatedAccessibility::isProcessTrusted() const {
  std::lock_guard lock(mutex_);
  return trusted_;
}

// Counts a prompt only while untrusted. If the prompt grants nothing, the next call prompts and
// counts again; once trust is granted, further calls return early.
bool SimulatedAccessibility::isProcessTrustedWithPrompt() {
  std::lock_guard lock(mutex_);
  if (trusted_) return true;
  ++prompts_;
  trusted_ = grantedByPrompt_;
  return trusted_;
}

AXElement SimulatedAccessibility::applicationElement(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  // An unknown pid gets a new element at each call, and it is not remembered for that pid: a later
  // addApplication makes another one.
  auto it = applications_.find(pid);
  // The real interface hands out an element for any pid; reads on it fail.
  return it == applications_.end() ? newElementLocked() : it->second;
}

std::optional<AXValue> SimulatedAccessibility::copyAttribute(AXElement element, std::string_view attribute) const {
  std::lock_guard lock(mutex_);
  if (!trusted_ || failsLocked(element, attribute)) return std::nullopt;
  const AXValue* value = findValue(elements_, element, attribute);
  if (value == nullptr) return std::nullopt;
  return *value;
}

bool SimulatedAccessibility::setAttribute(AXElement element, std::string_view attribute, const AXValue& value) {
  std::lock_guard lock(mutex_);
  if (!trusted_ || failsLocked(element, attribute)) return false;
  // Only an attribute the element already has can be set; its new value may be of another type.
  AXValue* stored = findValue(elements_, element, attribute);
  if (stored == nullptr) return false;
  *stored = value;
  return true;
}

// Without trust or for an unknown element nothing is recorded and nobody is told. An action marked
// to fail is still recorded and still reaches the observers; only the result differs.
bool SimulatedAccessibility::performAction(AXElement element, std::string_view action) {
  bool succeeded = false;
  {
    std::lock_guard lock(mutex_);
    if (!trusted_ || !elements_.contains(element)) return false;
    actions_.emplace_back(element, std::string(action));
    const auto fails = performFails_.find(element);
    succeeded = fails == performFails_.end() || !fails->second;
  }
  // Outside the locks: observers edit the elements and may end their own observing.
  std::vector<std::shared_ptr<const ActionObserver>> observers;
  {
    // Copies the list in order of registration. An observer removed during the calls below is
    // still called in this round, and one added then waits for the next action.
    std::lock_guard lock(actionObservers_->mutex);
    for (const auto& [id, observer] : actionObservers_->observers) observers.push_back(observer);
  }
  for (const auto& observer : observers) {
    if (*observer) (*observer)(element, std::string(action));
  }
  return succeeded;
}

std::optional<std::vector<std::string>> SimulatedAccessibility::copyActionNames(AXElement element) const {
  std::lock_guard lock(mutex_);
  if (!trusted_ || !elements_.contains(element)) return std::nullopt;
  const auto names = actionNames_.find(element);
  // An element without set names gives an empty list, which callers can tell from the missing
  // result of a failed read.
  if (names == actionNames_.end()) return std::vector<std::string>{};
  return names->second;
}

void SimulatedAccessibility::setActionNames(AXElement element, std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  actionNames_[element] = std::move(names);
}

void SimulatedAccessibility::setPerformFails(AXElement element, bool fails) {
  std::lock_guard lock(mutex_);
  performFails_[element] = fails;
}



// The caller holds mutex_. A flag stored as false counts the same as no flag.
bool SimulatedAccessibility::failsLocked(AXElement element, std::string_view attribute) const {
  auto f = failing_.find(element);
  if (f == failing_.end()) return false;
  auto flag = f->second.find(attribute);
  return flag != f->second.end() && flag->second;
}

// The caller holds mutex_, since this changes both the counter and the element map.
AXElement SimulatedAccessibility::newElementLocked() {
  const AXElement element = nextElement_++;
  // The lookup itself inserts an empty attribute map, which makes the element known to
  // performAction and copyActionNames before it has any attribute.
  elements_[element];
  return element;
}

}  // namespace platform
