#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dawnlet {

// How the countdown is drawn for a panel. Panels do not say how they draw
// icons, so the choice rests on what was seen of each.
enum class BadgeForm {
    pill,             // the wide pill, for panels that keep an icon's width
    square,           // hours over minutes in a square, for square cells
    squareWithLabel,  // the square beside the countdown as text, for panels
                      // that show an item's label
};

// "pill", "square", "square with label".
[[nodiscard]] std::string_view formName(BadgeForm form);

// The form for the panel whose process has this name (/proc's comm or the
// executable's file name): "waybar" keeps the pill; "plasmashell", "kded5",
// "lxqt-panel", "xfce4-panel" square; "gnome-shell", "mate-panel" square
// with label. A name not in the table gets the square, which reads in any
// cell.
[[nodiscard]] BadgeForm badgeFormForHost(std::string_view processName);

// The "badgeForm" setting: "pill" or "square" choose that form; "auto",
// absence and any other text leave the choice to the panel's table.
[[nodiscard]] std::optional<BadgeForm> badgeFormSetting(const std::optional<std::string>& stored);

}  // namespace dawnlet
