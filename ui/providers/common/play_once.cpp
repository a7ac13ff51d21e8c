#include "ui/providers/common/play_once.h"

#include "toolkit/motion/animation_controller.h"

namespace ui {
namespace {

class PlayOnceState final : public tk::State<PlayOnce> {
 public:
  void initState() override {
    controller_ = tk::AnimationController::create(view().duration);
    controller_->addListener([this] { setState(); });
    controller_->forward();
  }
  void dispose() override { controller_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const double t = view().curve ? view().curve->transform(controller_->value()) : controller_->value();
    return view().builder(t, view().child);
  }

 private:
  std::shared_ptr<tk::AnimationController> controller_;
};

}  // namespace

std::unique_ptr<tk::StateBase> PlayOnce::createState() const { return std::make_unique<PlayOnceState>(); }

}  // namespace ui
