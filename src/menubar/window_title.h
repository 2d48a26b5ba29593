#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace dawnlet {

// The least width at which a small window's title shows whole in the title
// bar the desktop draws: the title in bold, somewhat larger than the
// window's own font as decorations draw it, with room on either side of a
// centred title for the bar's buttons; never below 280 pixels. Without it
// the About dialog's and the alert's titles end in "..." under GNOME.
[[nodiscard]] inline int titleFittingWidth(const QString& title, QFont font) {
    constexpr int kLeast = 280;
    constexpr int kButtonRoom = 2 * 80;
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return std::max(kLeast, QFontMetrics(font).horizontalAdvance(title) + kButtonRoom);
}

}  // namespace dawnlet
