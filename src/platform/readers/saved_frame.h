#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dawnlet {

// A window frame as kept in the state file: "x y width height" in screen
// pixels. Plain C++, as the file may be edited by hand (fuzzed in fuzz/).
struct SavedFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const SavedFrame&, const SavedFrame&) = default;
};

// Far beyond any real desktop, small enough that sums of two never overflow.
inline constexpr int kSavedFrameCoordinateLimit = 1'000'000;

// "12 34 560 300" → that frame; nothing for anything else: other separators
// or blanks, signs other than a leading '-', an empty size, or numbers past
// kSavedFrameCoordinateLimit either way.
[[nodiscard]] std::optional<SavedFrame> parseSavedFrameText(std::string_view text);
// The text parseSavedFrameText reads back as `frame`.
[[nodiscard]] std::string savedFrameTextOf(const SavedFrame& frame);

}  // namespace dawnlet
