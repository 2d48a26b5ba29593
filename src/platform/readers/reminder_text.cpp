/*
 * Walks the text once, line by line, carrying whether the current section counts and the last
 * value found. The result points into the caller's text, so it lasts only as long as those bytes.
 */
#include "platform/readers/reminder_text.h"

namespace dawnlet {
namespace {

[[nodiscard]] std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

std::optional<std::string_view> remindedWakeUpText(std::string_view text) {
    std::optional<std::string_view> found;
    bool general = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            // Compared exactly, so "[general]" switches reading off; a later "[General]" switches
            // it on again.
            general = line == "[General]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!general || equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "remindedWakeUp") continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        // The size test keeps a lone quote from counting as both ends. A value of two quotes gives
        // an empty text, which still counts as found.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        found = value;
    }
    return found;
}

}  // namespace dawnlet
