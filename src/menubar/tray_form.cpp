/*
 * Chooses a badge form from a panel's process name or from the stored setting, and names a form in
 * words. The two choices are independent: badgeFormSetting may return nothing, while
 * badgeFormForHost answers for every name.
 */
#include "menubar/tray_form.h"

#include <array>
#include <utility>

namespace dawnlet {
namespace {

// Seen on Debian 12's panels. Plasma's watcher lives in kded5, beside the
// shell; xfce's sntray plugin runs in the panel's plugin wrapper.
constexpr std::array<std::pair<std::string_view, BadgeForm>, 10> kHosts{{
    {"waybar", BadgeForm::pill},
    {"plasmashell", BadgeForm::square},
    {"kded5", BadgeForm::square},
    {"kded6", BadgeForm::square},
    {"lxqt-panel", BadgeForm::square},
    {"xfce4-panel", BadgeForm::square},
    {"wrapper-2.0", BadgeForm::square},
    {"gnome-shell", BadgeForm::squareWithLabel},
    {"mate-panel", BadgeForm::squareWithLabel},
    {"notification-area-applet", BadgeForm::squareWithLabel},
}};

}  // namespace

std::string_view formName(BadgeForm form) {
    switch (form) {
        case BadgeForm::pill:
            return "pill";
        case BadgeForm::square:
            return "square";
        case BadgeForm::squareWithLabel:
            return "square with label";
    }
    // Reached only by a value outside the enumerators.
    return "square";
}

// The whole name must match, case included: "Waybar" misses the table and gets the square.
BadgeForm badgeFormForHost(std::string_view processName) {
    for (const auto& [name, form] : kHosts) {
        if (name == processName) {
            return form;
        }
    }
    return BadgeForm::square;
}

// An empty optional equals neither literal, so absence needs no check of its own. "square with
// label" also gives nothing.
std::optional<BadgeForm> badgeFormSetting(const std::optional<std::string>& stored) {
    if (stored == "pill") {
        return BadgeForm::pill;
    }
    if (stored == "square") {
        return BadgeForm::square;
    }
    return std::nullopt;
}

}  // namespace dawnlet
