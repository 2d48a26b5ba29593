/*
 * Converts the menu visibility and flag settings to and from their stored texts, and supplies the
 * countdown bounds with their defaults.
 */
#include "model/settings_keys.h"

namespace dawnlet {

std::string_view textValue(MenuItemVisibility visibility) {
    return visibility == MenuItemVisibility::counting ? "counting" : "always";
}

MenuItemVisibility menuItemVisibility(const std::optional<std::string>& stored) {
    return stored && *stored == "counting" ? MenuItemVisibility::counting : MenuItemVisibility::always;
}

std::string_view flagText(bool on) {
    return on ? "true" : "false";
}

bool flagIsOn(const std::optional<std::string>& stored) {
    if (!stored) return false;
    std::string lower;
    // Folds only A to Z, so the result does not depend on the locale.
    for (const char c : *stored) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "true" || lower == "1";
}

std::string countdownStartText(const StoredSettings& settings) {
    // The default is dereferenced even when a text is stored, so this key must keep one.
    return settings.countdownStart.value_or(std::string(*keys::countdownStart.defaultText));
}

std::string countdownEndText(const StoredSettings& settings) {
    return settings.countdownEnd.value_or(std::string(*keys::countdownEnd.defaultText));
}

}  // namespace dawnlet
