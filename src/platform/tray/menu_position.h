#pragma once

#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>

namespace dawnlet {

// How far from the pointer a host's point may lie and still be taken as
// where the user clicked: an icon cell at scale 2 with a panel's margins.
inline constexpr int kMenuPointSlack = 96;

// Where a menu opens when a panel asks for it at `requested`. Hosts send
// the click, the item's corner, or numbers of their own (MATE sends 0, 25
// wherever the icon is), so the point counts only when it lies on one of
// `screens` and within kMenuPointSlack of the pointer on both axes;
// otherwise the menu opens at the pointer. Without a known pointer (Wayland
// tells a program nothing of it) a point on a screen is taken as it is.
//   requested (0, 25), pointer (1250, 790), one 1280x800 screen -> (1250, 790)
//   requested (1240, 780), the same                              -> (1240, 780)
[[nodiscard]] QPoint menuPosition(QPoint requested, std::optional<QPoint> pointer, const QList<QRect>& screens);

}  // namespace dawnlet
