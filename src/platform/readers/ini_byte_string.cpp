/*
 * Recovers what a person typed into an INI value where QSettings' reading lost characters or split
 * the text. One pass over the raw value builds two readings side by side, the UTF-8 one wanted and
 * an imitation of QSettings' own; the first is trusted only if the second equals what QSettings
 * really returned. A more lenient path takes the value as plain text and lets a JSON check choose
 * among the candidates. Functions that take the whole file text find the line through IniDocument
 * and pass it to their OfValue counterparts.
 */
#include "platform/readers/ini_byte_string.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/readers/ini_document.h"
#include "platform/readers/trimmed.h"

namespace dawnlet {
namespace {

// Lines end at a carriage return too, so only spaces and tabs are blanks.
constexpr std::string_view kIniBlanks = " \t";

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 turns an upper case letter into lower case, so 'B' and 'b' both give 11.
    // Callers must have checked the character with isHex.
    return (c | 0x20) - 'a' + 10;
}

// The value read twice in step with QSettings' own unescaping: `bytes` keeps
// typed text as UTF-8, `asQt` as QSettings keeps it (one byte per character).
struct Readings {
    std::string bytes;
    std::string asQt;
};

// An escape names a byte and not typed text, so both readings get the same one: "\xe9" adds E9 to
// each, while "\x1ff" is above 0xFF and adds '?'.
void addEscaped(Readings& readings, std::uint16_t value) {
    const char byte = value <= 0xFF ? static_cast<char>(value) : '?';
    readings.bytes += byte;
    readings.asQt += byte;
}

// QSettings decodes typed text as UTF-8 and keeps one byte per character:
// Latin-1 characters as themselves, anything else (and each byte of a
// broken sequence) as '?'.
std::string asLatin1(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        // C0, C1 and F5 to FF begin no valid sequence, nor does a continuation byte; they leave
        // the length at 0, which fails the check below.
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        }
        bool whole = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            whole = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: for C3 BC, 3 shifted by six is 192, and 0x3C
            // makes it 252, the Latin-1 'ü'.
            point = (point << 6) | (next & 0x3F);
        }
        // Rejects longer spellings of a smaller code, such as E0 80 80 for 0. Two-byte ones are
        // already excluded by the lead starting at C2.
        const bool shortest = length < 3 || (length == 3 ? point >= 0x800 : point >= 0x10000);
        if (!whole || !shortest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            out += '?';
            // Moves on by one byte only, so a valid character right after a broken sequence is
            // still read.
            ++i;
            continue;
        }
        out += point <= 0xFF ? static_cast<char>(point) : '?';
        i += length;
    }
    return out;
}

void addTyped(Readings& readings, std::string_view text) {
    readings.bytes += text;
    readings.asQt += asLatin1(text);
}

// Nothing for a value QSettings would read as a list (a comma outside
// quotes), unless `commasAreText`.
std::optional<Readings> unescape(std::string_view text, bool commasAreText = false) {
    // Pairs of the letter after a backslash and the character it stands for.
    constexpr std::string_view kEscapes = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
    Readings readings;
    bool quoted = false;
    bool anyQuotes = false;
    std::size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    skipSpaces();
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            if (++i >= text.size()) break;
            const char code = text[i++];
            // Even positions in kEscapes hold the letters and odd ones their characters, so a
            // match at an odd position is not an escape code.
            if (const auto at = kEscapes.find(code); at != std::string_view::npos && at % 2 == 0) {
                addEscaped(readings, static_cast<unsigned char>(kEscapes[at + 1]));
            } else if (code == 'x') {
                if (i < text.size() && isHex(text[i])) {
                    // Takes as many hex digits as follow and keeps the low 16 bits: "\x100e9"
                    // wraps to 0xE9. With no digit after the 'x', nothing is added.
                    std::uint16_t value = 0;
                    while (i < text.size() && isHex(text[i])) value = static_cast<std::uint16_t>(value * 16 + hexValue(text[i++]));
                    addEscaped(readings, value);
                }
            } else if (code >= '0' && code <= '7') {
                std::uint16_t value = static_cast<std::uint16_t>(code - '0');
                while (i < text.size() && text[i] >= '0' && text[i] <= '7') {
                    value = static_cast<std::uint16_t>(value * 8 + (text[i++] - '0'));
                }
                addEscaped(readings, value);
            } else if (code == '\n' || code == '\r') {
                // An escaped line end continues the value and adds nothing; CR LF, in either
                // order, counts as one.
                if (i < text.size() && (text[i] == '\n' || text[i] == '\r') && text[i] != code) ++i;
            }
            // Any other escaped character is dropped, as QSettings drops it.
        } else if (c == '"') {
            ++i;
            quoted = !quoted;
            anyQuotes = true;
            // Blanks after a closing quote are not part of the value, so "ab" "cd" joins to abcd.
            if (!quoted) skipSpaces();
        } else if (c == ',' && !quoted && !commasAreText) {
            return std::nullopt;
        } else {
            // The character at i is already known to be text, perhaps a comma inside quotes, so
            // the search starts after it and i advances on every pass. Runs break only at ASCII
            // characters, which never split a valid UTF-8 sequence between two calls of addTyped.
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != '\\' && text[end] != '"' && (text[end] != ',' || commasAreText)) ++end;
            std::string_view typed = text.substr(i, end - i);
            // Trailing blanks are dropped only from a value without any quotes. For a run of
            // nothing but blanks, npos + 1 is 0 and the run becomes empty.
            if (end == text.size() && !anyQuotes) typed = typed.substr(0, typed.find_last_not_of(" \t") + 1);
            addTyped(readings, typed);
            i = end;
        }
    }
    return readings;
}

std::optional<std::string> insideByteArray(std::string_view value) {
    constexpr std::string_view kPrefix = "@ByteArray(";
    // The prefix does not end in ')', so passing both tests means at least 12 characters and the
    // length below cannot go negative. "@ByteArray()" gives an empty string, not nothing.
    if (!value.starts_with(kPrefix) || !value.ends_with(')')) return std::nullopt;
    return std::string(value.substr(kPrefix.size(), value.size() - kPrefix.size() - 1));
}

std::string withoutByteArray(std::string_view value) {
    return insideByteArray(value).value_or(std::string(value));
}

}  // namespace

std::optional<std::string> utf8ByteStringOfValue(std::string_view rawValue, std::string_view qtBytes) {
    // IniDocument's raw value runs up to the line end or a comment and may still carry the blanks
    // before it.
    rawValue = rawValue.substr(0, rawValue.find_last_not_of(kIniBlanks) + 1);
    // Pure ASCII has no characters for QSettings to lose, so its own reading stands.
    if (std::none_of(rawValue.begin(), rawValue.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return std::nullopt;
    }
    const auto readings = unescape(rawValue);
    if (!readings) return std::nullopt;
    const auto bytes = insideByteArray(readings->bytes);
    const auto asQt = insideByteArray(readings->asQt);
    // For a typed Früh, asQt holds the single byte FC where bytes holds C3 BC. If asQt differs
    // from qtBytes, this pass did not follow QSettings on that value and its result is not used.
    if (!bytes || !asQt || *asQt != qtBytes) return std::nullopt;
    return bytes;
}

std::optional<std::string> utf8ByteString(std::string_view iniText, std::string_view key, std::string_view qtBytes) {
    const IniDocument document{std::string(iniText)};
    const auto raw = document.rawValue(key);
    // `raw` points into `document`, which must stay alive until the reading has been copied out.
    if (!raw) return std::nullopt;
    return utf8ByteStringOfValue(*raw, qtBytes);
}

TypedTextReadings typedTextReadingsOfValue(std::string_view rawValue) {
    std::string_view typed = trimmed(rawValue, kIniBlanks);
    // Dereferenced unchecked because a comma is the only thing that makes unescape return nothing,
    // and here commas are text.
    TypedTextReadings readings{.unescaped = withoutByteArray(unescape(typed, true)->bytes), .asTyped = {}};
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Escapes inside the pair stay as they are.
    if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
    readings.asTyped = withoutByteArray(typed);
    return readings;
}

std::optional<TypedTextReadings> typedTextReadings(std::string_view iniText, std::string_view key) {
    const IniDocument document{std::string(iniText)};
    const auto raw = document.rawValue(key);
    if (!raw) return std::nullopt;
    return typedTextReadingsOfValue(*raw);
}

std::optional<std::string> jsonValueReadingOfValue(std::optional<std::string_view> rawValue,
                                                   const std::optional<std::string>& storedBytes) {
    const auto accepted = [](const std::string& text) { return nlohmann::json::accept(text); };
    // Stored bytes win whenever they parse, even if the line in the file could be read
    // differently.
    if (storedBytes && accepted(*storedBytes)) return storedBytes;
    std::optional<TypedTextReadings> typed;
    if (rawValue) {
        typed = typedTextReadingsOfValue(*rawValue);
        if (accepted(typed->unescaped)) return typed->unescaped;
        // Typed without outer quotes, [{"x":1}] loses its inner quotes in `unescaped` and becomes
        // [{x:1}], which is no JSON; only the text as typed still parses.
        if (accepted(typed->asTyped)) return typed->asTyped;
    }
    // From here on nothing parsed, so the caller must expect text that is not JSON.
    if (storedBytes) return storedBytes;
    if (typed) return typed->asTyped;
    return std::nullopt;
}

std::optional<std::string> jsonValueReading(std::string_view iniText, std::string_view key,
                                            const std::optional<std::string>& storedBytes) {
    const IniDocument document{std::string(iniText)};
    return jsonValueReadingOfValue(document.rawValue(key), storedBytes);
}

}  // namespace dawnlet
