/*
 * Picks the menu's opening point purely from its arguments, holding no state.
 */
#include "platform/tray/menu_position.h"

#include <cstdlib>

namespace dawnlet {

QPoint menuPosition(QPoint requested, std::optional<QPoint> pointer, const QList<QRect>& screens) {
    bool onScreen = false;
    for (const QRect& screen : screens) {
        onScreen = onScreen || screen.contains(requested);
    }
    if (!pointer) {
        if (onScreen || screens.isEmpty()) {
            return requested;
        }
        // The empty list has already returned above, so front() is valid here.
        return screens.front().center();
    }
    const bool nearPointer = std::abs(requested.x() - pointer->x()) <= kMenuPointSlack &&
                             std::abs(requested.y() - pointer->y()) <= kMenuPointSlack;
    // With no screens onScreen stays false, so a known pointer wins even over a request right
    // beside it.
    return onScreen && nearPointer ? requested : *pointer;
}

}  // namespace dawnlet
