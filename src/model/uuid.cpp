/*
 * Turns 128-bit ids into hyphenated hexadecimal text and back, and makes new random ones. Parsing
 * and printing both run through the sixteen bytes from first to last, high digit before low, so
 * text that parses prints back the same, only in upper case. A new id is sixteen random bytes with
 * a few bits then overwritten to mark its kind.
 */
#include "model/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace dawnlet {
namespace {

constexpr std::size_t kTextLength = 36;

bool isHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// getrandom may hand over fewer bytes than asked, so each round continues after those already
// filled; an interrupted call (EINTR) is simply tried again.
void fillRandom(Uuid::Bytes& bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // getrandom only fails on kernels older than 3.17; the ids need
            // to be unique, not secret, so the standard library's random
            // device, read directly for each byte, is enough.
            std::random_device device;
            // Starts again from the first byte, replacing anything getrandom had already filled.
            for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
            return;
        }
    }
}

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != kTextLength) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < kTextLength; ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        auto& byte = bytes[nibble / 2];
        // `nibble` counts digits without the hyphens, so an even count is a high half: "E6" first
        // stores 0xE0, then ORs in 6 for 0xE6.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return Uuid(bytes);
}

Uuid Uuid::random() {
    Bytes bytes{};
    fillRandom(bytes);
    // Byte 6 opens the third group, which therefore begins with 4: 0xA7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::string Uuid::toString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Counted in bytes of two digits each: the first hyphen comes after 4 bytes, which is 8
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[bytes_[i] >> 4]);
        text.push_back(kDigits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace dawnlet
