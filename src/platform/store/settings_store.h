#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/settings_keys.h"
#include "time/calendar.h"

namespace dawnlet {

// The per-user settings domain. Reads see what another process wrote once
// `refresh` has run (the tray calls it every tick).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Picks up writes made by other processes since the last refresh.
    virtual void refresh() {}

    // A text value; numbers and flags read as their text, byte strings as nothing.
    [[nodiscard]] virtual std::optional<std::string> text(std::string_view key) const = 0;
    // A byte-string value; anything else reads as nothing.
    [[nodiscard]] virtual std::optional<std::string> bytes(std::string_view key) const = 0;
    // A number, or a text that is a decimal number; otherwise nothing.
    [[nodiscard]] virtual std::optional<double> number(std::string_view key) const = 0;

    // The JSON kept under `key`: a byte string as stored or, for a value a
    // person typed as plain text in its place (schedules="[...]", or a byte
    // string without its escapes), that text as a JSON reader takes it; what
    // does not read as JSON either way is given as it stands, so that it can
    // be kept aside before anything writes over it. Nothing when absent.
    [[nodiscard]] virtual std::optional<std::string> jsonBytes(std::string_view key) const {
        if (auto stored = bytes(key)) return stored;
        return text(key);
    }

    virtual void setText(std::string_view key, std::string_view value) = 0;
    virtual void setBytes(std::string_view key, std::string_view value) = 0;
    virtual void setNumber(std::string_view key, double value) = 0;
    virtual void remove(std::string_view key) = 0;

    // The whole domain as (key, plain text of the value) pairs, in ascending
    // key order: a number as a decimal numeral, a text without quotes.
    [[nodiscard]] virtual std::vector<std::pair<std::string, std::string>> entries() const = 0;
};

// The settings of one tick, read in one go.
[[nodiscard]] StoredSettings readStoredSettings(const SettingsStore& store);

// Keeps `wakeUp` under "skippedWakeUp" as UTC text, or removes the key for
// none; writes nothing when the store holds that already. Answers whether
// the store holds it afterwards: false when the write failed.
[[nodiscard]] bool storeSkippedWakeUp(SettingsStore& store, std::optional<Instant> wakeUp);

}  // namespace dawnlet
