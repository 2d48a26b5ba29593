/*
 * An in-memory settings store whose values keep the type they were set with. Setters replace value
 * and type together, while the getters convert only in some directions: numbers and flags can be
 * read as text, and numeric text as a number, but byte strings come back through bytes() alone.
 * Text conversion goes through describe(), which entries() shares.
 */
#include "support/memory_settings_store.h"

#include <charconv>
#include <cmath>

namespace dawnlet::testing {
namespace {

// The shortest decimal numeral that reads back as the same number, never in
// exponent form: 640 is "640", 0.1 is "0.1", 1234.5 is "1234.5".
std::string numberText(double value) {
    // Gives NaN one spelling whatever its sign bit.
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char text[400];  // the longest fixed form of a double is some 330 characters
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (error != std::errc{}) return {};
    return std::string(text, end);
}

std::string describe(const StoredValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* bytes = std::get_if<StoredBytes>(&value)) return bytes->bytes;
    if (const auto* number = std::get_if<double>(&value)) return numberText(*number);
    // Only bool is left here, so std::get can't throw.
    return std::get<bool>(value) ? "1" : "0";
}

}  // namespace

std::optional<std::string> MemorySettingsStore::text(std::string_view key) const {
    const auto found = values_.find(key);
    // A byte string reads as absent, the same as a missing key; a flag reads as "1" or "0".
    if (found == values_.end() || std::holds_alternative<StoredBytes>(found->second)) return std::nullopt;
    return describe(found->second);
}

std::optional<std::string> MemorySettingsStore::bytes(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (const auto* bytes = std::get_if<StoredBytes>(&found->second)) return bytes->bytes;
    return std::nullopt;
}

std::optional<double> MemorySettingsStore::number(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (const auto* number = std::get_if<double>(&found->second)) return *number;
    if (const auto* flag = std::get_if<bool>(&found->second)) return *flag ? 1.0 : 0.0;
    if (const auto* text = std::get_if<std::string>(&found->second)) {
        double value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text must be a numeral: "12.5" gives 12.5, while "12px", " 12" and "" give
        // nothing.
        if (error == std::errc{} && end == text->data() + text->size()) return value;
    }
    return std::nullopt;
}

void MemorySettingsStore::setText(std::string_view key, std::string_view value) {
    // Lookups work on the string_view itself, but a stored key must own its characters. Replacing
    // a byte string this way makes bytes() return nothing for that key.
    values_.insert_or_assign(std::string(key), StoredValue{std::string(value)});
}

void MemorySettingsStore::setBytes(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), StoredValue{StoredBytes{std::string(value)}});
}

void MemorySettingsStore::setNumber(std::string_view key, double value) {
    values_.insert_or_assign(std::string(key), StoredValue{value});
}

void MemorySettingsStore::setFlag(std::string_view key, bool value) {
    values_.insert_or_assign(std::string(key), StoredValue{value});
}

void MemorySettingsStore::remove(std::string_view key) {
    // Removing a key that isn't there does nothing.
    if (const auto found = values_.find(key); found != values_.end()) values_.erase(found);
}

std::vector<std::pair<std::string, std::string>> MemorySettingsStore::entries() const {
    std::vector<std::pair<std::string, std::string>> result;
    // Sorted by key, as the map is. Byte strings are listed too, although text() hides them.
    for (const auto& [key, value] : values_) result.emplace_back(key, describe(value));
    return result;
}

}  // namespace dawnlet::testing
