#pragma once

#include <string_view>

namespace dawnlet {

// `text` without any of `blanks` at either end, as the key files we read
// (our settings, desktop entries) take a line's key and value:
// trimmed(" Exec = a b \r", " \t\r") gives "Exec = a b".
[[nodiscard]] constexpr std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace dawnlet
