/*
 * Reads the settings into one StoredSettings and writes the skipped wake-up, all through the
 * SettingsStore interface.
 */
#include "platform/store/settings_store.h"

namespace dawnlet {

StoredSettings readStoredSettings(const SettingsStore& store) {
    // The schedules may be a byte string, which text would read as nothing, hence jsonBytes.
    return StoredSettings{
        .schedules = store.jsonBytes(keys::schedules.name),
        .countdownStart = store.text(keys::countdownStart.name),
        .countdownEnd = store.text(keys::countdownEnd.name),
        .showMenu = store.text(keys::showMenu.name),
        .windDownReminder = store.text(keys::windDownReminder.name),
        .badgeForm = store.text(keys::badgeForm.name),
        .skippedWakeUp = store.text(keys::skippedWakeUp.name),
    };
}

bool storeSkippedWakeUp(SettingsStore& store, std::optional<Instant> wakeUp) {
    const std::string_view key = keys::skippedWakeUp.name;
    const std::optional<std::string> wanted = wakeUp ? std::optional(utcText(*wakeUp)) : std::nullopt;
    // A write costs the user's comments in the file; none is needed for no change.
    if (store.text(key) == wanted) return true;
    if (wanted) {
        store.setText(key, *wanted);
    } else {
        store.remove(key);
    }
    // The setters answer nothing, so a failed write shows only here: QSettingsStore, for one, then
    // still gives the old value.
    return store.text(key) == wanted;
}

}  // namespace dawnlet
