#pragma once

#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/views/view.h"
#include "ui/engine/activity.h"
#include "ui/providers/now_playing/audio_route_values.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"

namespace ui {

// The "now-playing" activity: one card for the pill, the expanded card and
// every frame of the morph between them; expandable, with the standard hold
// cue and no lifetime. `onTouch` keeps the panel open on every action.
Activity buildNowPlayingActivity(const NowPlayingSnapshot& snapshot, const std::optional<AudioRouteSnapshot>& route,
                                 std::function<void()> onTouch);

// The media card at morph progress `t` (0 the 253 by 41 pill, 1 the 360 by
// 136 card), placed at the top centre of what it is given. The artwork, the
// title and the playing indicator move and grow with t; the other controls
// fade in on windows of t. Its state (the picker, a held seek, the speed)
// lives as long as the view keeps its place, whatever t does.
class NowPlayingCard final : public tk::StatefulView {
 public:
  NowPlayingCard(NowPlayingSnapshot snapshot, std::optional<AudioRouteSnapshot> route, std::function<void()> onTouch,
                 double t)
      : snapshot(std::move(snapshot)), route(std::move(route)), onTouch(std::move(onTouch)), t(t) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  // The card's size at t (clamped to 0..1).
  static QSizeF sizeAt(double t);
  // Where the artwork and the title lie within the card at t.
  static QRectF artworkRectAt(double t);
  static QRectF titleRectAt(double t, bool hasArtist);
  static QRectF indicatorRectAt(double t);

  NowPlayingSnapshot snapshot;
  std::optional<AudioRouteSnapshot> route;
  std::function<void()> onTouch;
  double t;
};

// How far a control has come in on the window a..b of t: 0 before a, 1 after b.
double revealWindow(double t, double a, double b);

// A playback rate as the speed capsule shows it: "1.0x", "2.0x", "1.25x", "0.75x".
QString speedLabel(double rate);

// The colour matrix that greys and darkens paused artwork, at v (0 none, 1 full):
// saturation 1 − 0.85·v on Rec. 709 weights, colours times 1 − 0.22·v, alpha kept.
std::array<double, 20> pausedTintMatrix(double v);

}  // namespace ui
