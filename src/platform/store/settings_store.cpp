#include "platform/store/settings_store.h"

namespace dawnlet {

StoredSettings readStoredSettings(const SettingsStore& store) {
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

}  // namespace dawnlet
