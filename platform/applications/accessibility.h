#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/support/subscription.h"

namespace platform {

// One element of another application's user interface (an application, a
// window, a button). 0 is no element.
using AXElement = std::uint64_t;
inline constexpr AXElement kNoElement = 0;

// What an attribute holds: a flag, a text, a number, or a list of elements.
using AXValue = std::variant<bool, std::string, double, std::vector<AXElement>>;

// The Accessibility interface to other applications' windows. May be called
// from any thread (reads can block while the other application is slow).
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether the user trusts this process for Accessibility.
  virtual bool isProcessTrusted() const = 0;
  // The same test, showing the system's trust prompt when not trusted.
  virtual bool isProcessTrustedWithPrompt() = 0;

  // The element of the application with that process id.
  virtual AXElement applicationElement(std::int32_t pid) = 0;
  // nullopt when the attribute cannot be read (no such element or attribute,
  // no trust, no answer).
  virtual std::optional<AXValue> copyAttribute(AXElement element, std::string_view attribute) const = 0;
  virtual bool setAttribute(AXElement element, std::string_view attribute, const AXValue& value) = 0;
  virtual bool performAction(AXElement element, std::string_view action) = 0;
  // The names of the actions the element offers, in its order; nullopt when
  // they cannot be read, as for an attribute.
  virtual std::optional<std::vector<std::string>> copyActionNames(AXElement element) const {
    (void)element;
    return std::nullopt;
  }
  // How long calls on `element` wait for the other application to answer
  // before they fail; the system's default until set.
  virtual void setMessagingTimeout(AXElement element, double seconds) {
    (void)element;
    (void)seconds;
  }
};

// Walks the elements under and including `root` in pre-order along their
// "AXChildren", down to `maxDepth` levels below it, and answers the first for
// which `visit` is true. Each element is visited once, and the walk keeps its
// own stack: a tree that leads back to itself, or one deeper than any stack,
// ends instead of looping or overflowing. Children that cannot be read count
// as none. On the caller's thread.
std::optional<AXElement> findInTree(const Accessibility& accessibility, AXElement root, std::size_t maxDepth,
                                    const std::function<bool(AXElement element)>& visit);

// Applications and their elements set by tests and the demo; records the
// actions performed and the prompts shown.
class SimulatedAccessibility final : public Accessibility {
 public:
  SimulatedAccessibility();
  ~SimulatedAccessibility() override;

  void setTrusted(bool trusted);
  // Whether showing the prompt makes the process trusted (the user agrees).
  void setTrustGrantedByPrompt(bool granted);
  int promptCount() const;

  // Adds an application element for `pid`, or returns the one it has.
  AXElement addApplication(std::int32_t pid);
  // Adds a window to the application's "AXWindows" list with "AXTitle" and
  // "AXMinimized".
  AXElement addWindow(AXElement application, std::string title, bool minimized = false);
  AXElement addElement();
  void setElementAttribute(AXElement element, std::string attribute, AXValue value);
  void removeElementAttribute(AXElement element, const std::string& attribute);
  // Makes reads or writes of one attribute fail.
  void setAttributeFails(AXElement element, std::string attribute, bool fails);
  std::optional<AXValue> attribute(AXElement element, const std::string& attribute) const;

  // The actions the element offers. Any action may be performed on a known
  // element; these are what copyActionNames() lists.
  void setActionNames(AXElement element, std::vector<std::string> names);
  // Makes performing actions on the element report failure; it is still recorded.
  void setPerformFails(AXElement element, bool fails);
  // `observer` runs after each performed action, on the thread that
  // performed it and outside the module's lock, so a simulated application
  // can react (select a pressed tab, turn "Pause" into "Resume"), until the
  // subscription ends. The subscription may outlive the module.
  using ActionObserver = std::function<void(AXElement element, const std::string& action)>;
  Subscription observeActions(ActionObserver observer);

  std::vector<std::pair<AXElement, std::string>> performedActions() const;
  // The messaging time-out last set on the element, in seconds.
  std::optional<double> messagingTimeout(AXElement element) const;

  bool isProcessTrusted() const override;
  bool isProcessTrustedWithPrompt() override;
  AXElement applicationElement(std::int32_t pid) override;
  std::optional<AXValue> copyAttribute(AXElement element, std::string_view attribute) const override;
  bool setAttribute(AXElement element, std::string_view attribute, const AXValue& value) override;
  bool performAction(AXElement element, std::string_view action) override;
  std::optional<std::vector<std::string>> copyActionNames(AXElement element) const override;
  void setMessagingTimeout(AXElement element, double seconds) override;

 private:
  AXElement newElementLocked();
  bool failsLocked(AXElement element, std::string_view attribute) const;

  mutable std::mutex mutex_;
  bool trusted_{false};
  bool grantedByPrompt_{false};
  int prompts_{0};
  AXElement nextElement_{1};
  std::map<std::int32_t, AXElement> applications_;
  std::map<AXElement, std::map<std::string, AXValue, std::less<>>> elements_;
  std::map<AXElement, std::map<std::string, bool, std::less<>>> failing_;
  std::vector<std::pair<AXElement, std::string>> actions_;
  std::map<AXElement, double> timeouts_;
  std::map<AXElement, std::vector<std::string>> actionNames_;
  std::map<AXElement, bool> performFails_;
  struct ActionObservers;
  std::shared_ptr<ActionObservers> actionObservers_;
};

}  // namespace platform
