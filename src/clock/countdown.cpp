/*
 * Turns bound texts and coming wake-ups into the countdown a display shows. A bound text passes
 * through parseTimeOfDay to a count of seconds, and makeCountdown sets the seconds left against
 * both bounds to get the text and the progress. currentCountdown keeps to wake-ups inside the
 * window, while nextWakeUpCountdown takes the nearest one whatever the bounds. Nothing is kept
 * between calls.
 */
#include "clock/countdown.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstdio>

#include "clock/wake_up.h"

namespace dawnlet {
namespace {

std::optional<std::int64_t> parseWholeNumber(std::string_view piece) {
    // from_chars takes a '-' but not a '+'; a lone sign or a sign before a
    // sign must still fail, so the digits after it are checked for a sign.
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Parse the magnitude as unsigned so that -9223372036854775808 fits.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
    // A number too long for 64 bits, such as twenty nines, sets `error` and fails here instead of
    // wrapping.
    if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > kMaxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    // 2^63 has no positive int64_t to negate, so this one magnitude is answered before the cast
    // below.
    if (magnitude == kMaxPositive + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> checkedBoundSeconds(std::string_view text) {
    const auto time = parseTimeOfDay(text);
    if (!time) return std::nullopt;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t total = 0;
    // Each builtin returns true when its result does not fit, and || stops before the sum uses a
    // failed product. "-1:30" gives -3600 + 1800 = -1800: the sign belongs to the hours alone.
    if (__builtin_mul_overflow(time->hour, std::int64_t{3600}, &hours) ||
        __builtin_mul_overflow(time->minute, std::int64_t{60}, &minutes) ||
        __builtin_add_overflow(hours, minutes, &total)) {
        return std::nullopt;
    }
    return total;
}

}  // namespace

std::optional<TimeOfDay> parseTimeOfDay(std::string_view text) {
    std::array<std::string_view, 2> pieces;
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t colon = std::min(text.find(':', start), text.size());
        if (colon > start) {
            // A third non-empty piece fails before it could be written past the array: "08:00:00"
            // stops here, while "::08::00" fills just two slots.
            if (count == pieces.size()) return std::nullopt;
            pieces[count++] = text.substr(start, colon - start);
        }
        start = colon + 1;
    }
    if (count != 2) return std::nullopt;
    const auto hour = parseWholeNumber(pieces[0]);
    const auto minute = parseWholeNumber(pieces[1]);
    if (!hour || !minute) return std::nullopt;
    return TimeOfDay{*hour, *minute};
}

std::int64_t boundSeconds(std::string_view text) {
    // A text that fails counts like "00:00", so an unreadable end bound lets the window reach down
    // to zero seconds left.
    return checkedBoundSeconds(text).value_or(0);
}

Countdown makeCountdown(std::int64_t seconds, std::int64_t start, std::int64_t end) {
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60));

    // Differences of two 64-bit values need 65 bits; hand-edited bounds can get there.
    const __int128 span = std::max<__int128>(static_cast<__int128>(start) - end, 1);
    // With start 28800, end 10800 and 19799 seconds left, 9001 of 18000 have passed: a progress of
    // about 0.50006.
    const __int128 passed = static_cast<__int128>(start) - seconds;
    double progress = static_cast<double>(passed) / static_cast<double>(span);
    // More seconds left than `start` make the share negative, which happens when
    // nextWakeUpCountdown passes a wake-up still outside the window.
    if (!(progress > 0)) progress = 0;
    if (progress > 1) progress = 1;

    return Countdown{.text = text, .seconds = seconds, .show = true, .progress = progress};
}

Countdown currentCountdown(const StoredSettings& settings, const std::vector<Instant>& wakeUps, Instant now) {
    const bool onlyWhenCounting = menuItemVisibility(settings.showMenu) == MenuItemVisibility::counting;
    const std::int64_t start = boundSeconds(countdownStartText(settings));
    const std::int64_t end = boundSeconds(countdownEndText(settings));

    std::optional<std::int64_t> nearest;
    for (std::int64_t value : secondsUntil(wakeUps, now)) {
        // Both bounds belong to the window; with `start` below `end` no value fits and the empty
        // countdown follows.
        if (value >= end && value <= start && (!nearest || value < *nearest)) nearest = value;
    }
    if (nearest) return makeCountdown(*nearest, start, end);
    return Countdown{.text = {}, .seconds = 0, .show = !onlyWhenCounting, .progress = 0};
}

std::optional<Countdown> nextWakeUpCountdown(const std::vector<Instant>& wakeUps, Instant now,
                                             std::string_view startText, std::string_view endText) {
    const auto values = secondsUntil(wakeUps, now);
    // min_element gives end() for an empty list, which must not be dereferenced below.
    if (values.empty()) return std::nullopt;
    return makeCountdown(*std::min_element(values.begin(), values.end()), boundSeconds(startText),
                         boundSeconds(endText));
}

double badgeProgress(double progress) {
    return std::round(progress * 50) / 50;
}

}  // namespace dawnlet
