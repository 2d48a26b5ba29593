#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dawnlet {

// How a setting is kept in the store.
enum class SettingType {
    text,   // a string
    bytes,  // a byte string ("schedules" holds UTF-8 JSON text)
    flag,   // "true" or "false", as QSettings writes a boolean
};

struct SettingKey {
    std::string_view name;
    SettingType type;
    // What a reader uses when the key is absent; "schedules" has none: an
    // absent list is an empty list; nor has "skippedWakeUp": no skip.
    std::optional<std::string_view> defaultText;
};

namespace keys {
inline constexpr SettingKey schedules{"schedules", SettingType::bytes, std::nullopt};
inline constexpr SettingKey countdownStart{"countdownStart", SettingType::text, "08:00"};
inline constexpr SettingKey countdownEnd{"countdownEnd", SettingType::text, "03:00"};
inline constexpr SettingKey showMenu{"showMenu", SettingType::text, "always"};
inline constexpr SettingKey windDownReminder{"windDownReminder", SettingType::flag, "false"};
// How the tray draws the countdown: "auto" (after the panel), "pill" or
// "square". Written by hand only; the settings window has no control for it.
inline constexpr SettingKey badgeForm{"badgeForm", SettingType::text, "auto"};
// The one wake-up the user chose to skip, as UTC text (utcText in
// time/calendar.h): skippedWakeUp=2026-12-19T05:45:00Z. Absent is none.
inline constexpr SettingKey skippedWakeUp{"skippedWakeUp", SettingType::text, std::nullopt};
}  // namespace keys

inline constexpr std::array<SettingKey, 7> kSettingKeys = {
    keys::schedules,        keys::countdownStart, keys::countdownEnd,   keys::showMenu,
    keys::windDownReminder, keys::badgeForm,      keys::skippedWakeUp};

enum class MenuItemVisibility { always, counting };

// "always", "counting".
[[nodiscard]] std::string_view textValue(MenuItemVisibility visibility);
// Exactly "counting" is `counting`; absence and every other text is `always`.
[[nodiscard]] MenuItemVisibility menuItemVisibility(const std::optional<std::string>& stored);

// "true", "false".
[[nodiscard]] std::string_view flagText(bool on);
// A stored flag: "true" or "1", in any case, is on; absence and every other
// text is off (a reminder nobody asked for is worse than a missing one).
[[nodiscard]] bool flagIsOn(const std::optional<std::string>& stored);

// The settings exactly as one read of the store found them; nothing where a
// key is absent (or, for "schedules", not a byte string).
struct StoredSettings {
    std::optional<std::string> schedules;
    std::optional<std::string> countdownStart;
    std::optional<std::string> countdownEnd;
    std::optional<std::string> showMenu;
    std::optional<std::string> windDownReminder;
    std::optional<std::string> badgeForm;
    std::optional<std::string> skippedWakeUp;
    friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

// The texts readers use for the window bounds: the stored text, or the default.
[[nodiscard]] std::string countdownStartText(const StoredSettings& settings);
[[nodiscard]] std::string countdownEndText(const StoredSettings& settings);

}  // namespace dawnlet
