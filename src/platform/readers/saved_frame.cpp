/*
 * Turns a frame into text and back; the parser moves one cursor through the text and accepts it
 * only if the fourth number ends it.
 */
#include "platform/readers/saved_frame.h"

#include <charconv>
#include <cstdlib>

namespace dawnlet {

std::optional<SavedFrame> parseSavedFrameText(std::string_view text) {
    int numbers[4] = {};
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (cursor == end || *cursor != ' ') return std::nullopt;
            ++cursor;
        }
        // std::from_chars skips no blanks and takes no '+', so "1  2 3 4" fails at its second
        // space.
        const auto [next, error] = std::from_chars(cursor, end, numbers[i]);
        if (error != std::errc{} || std::abs(numbers[i]) > kSavedFrameCoordinateLimit) return std::nullopt;
        cursor = next;
    }
    // Refuses trailing bytes, a line feed included; x and y may be zero or negative.
    if (cursor != end || numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
    return SavedFrame{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::string savedFrameTextOf(const SavedFrame& frame) {
    return std::to_string(frame.x) + ' ' + std::to_string(frame.y) + ' ' + std::to_string(frame.width) + ' ' +
           std::to_string(frame.height);
}

}  // namespace dawnlet
