/*
 * Gathers one tick and the wind-down check into a StatusView, then words that view for a panel.
 * The tooltip, class and percentage are derived on demand, and both the JSON line and the display
 * key are built from them, so the two agree.
 */
#include "status/status_line.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace dawnlet {

std::string StatusView::tooltip() const {
    if (counting()) return tick.text + " until wake up";
    if (next) return "Next wake up in " + next->text;
    return "No wake up planned";
}

std::string StatusView::cssClass() const {
    // The show flag comes first: without it the class is "hidden" even if there is a countdown
    // text.
    if (!tick.show) return "hidden";
    return counting() ? "counting" : "idle";
}

int StatusView::percentage() const {
    return static_cast<int>(std::lround(badgeProgress(tick.progress) * 100));
}

std::string StatusView::plainLine() const {
    return tick.text;
}

std::string StatusView::jsonLine() const {
    nlohmann::ordered_json object;
    object["text"] = tick.text;
    object["tooltip"] = tooltip();
    object["class"] = cssClass();
    object["percentage"] = percentage();
    object["seconds"] = tick.seconds;
    object["progress"] = tick.progress;
    object["show"] = tick.show;
    // With no wake-up the key stays and holds null, so a reader finds the same keys in every line.
    object["next"] = next ? nlohmann::ordered_json(next->seconds) : nlohmann::ordered_json(nullptr);
    object["reminder"] = textValue(reminder);
    object["skipped"] = skipped ? nlohmann::ordered_json(utcText(*skipped)) : nlohmann::ordered_json(nullptr);
    return object.dump();
}

std::string StatusView::displayKey(bool json) const {
    if (!json) return plainLine();
    // Seconds and progress are left out, as they may move while nothing visible does; a line break
    // keeps neighbouring fields apart.
    return tick.text + '\n' + tooltip() + '\n' + cssClass() + '\n' + std::to_string(percentage()) + '\n' +
           std::string(textValue(reminder)) + '\n' + (skipped ? utcText(*skipped) : std::string());
}

StatusView evaluateStatus(const StoredSettings& settings, const TickView& tick,
                          std::optional<Instant> remindedWakeUp) {
    return StatusView{.tick = tick.countdown,
                      .next = tick.nearest,
                      .reminder = checkWindDown(settings, tick.wakeUps, tick.now, remindedWakeUp).status,
                      .skipped = tick.skipped};
}

}  // namespace dawnlet
