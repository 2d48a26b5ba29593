#include "platform/readers/ini_document.h"

#include <algorithm>
#include <cstdint>

#include "platform/readers/trimmed.h"

namespace dawnlet {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kNone = std::string_view::npos;

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// QSettings skips these before a line and ends a line at the two line ends.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || isLineEnd(c);
}

bool isSpecial(char c) {
    return isLineEnd(c) || c == '"' || c == ';' || c == '=' || c == '\\';
}

// As QByteArray::trimmed, which QSettings applies to keys and group names.
constexpr std::string_view kTrimmedBlanks = " \t\n\v\f\r";

// One logical line as QSettings finds it, starting the search at `position`
// and leaving it where the next search starts. Each character is looked at
// once, so a whole file is read in linear time.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t equals = kNone;
    // Ends at the end of the text inside quotes or an escape: whatever came
    // after it would belong to it.
    bool open = false;
};

std::optional<Line> readLine(std::string_view data, std::size_t& position) {
    Line line;
    bool inQuotes = false;
    bool escapeAtEnd = false;
    line.begin = position;
    while (line.begin < data.size() && isSpace(data[line.begin])) ++line.begin;
    std::size_t i = line.begin;
    while (i < data.size()) {
        const char c = data[i];
        if (!isSpecial(c)) {
            ++i;
            continue;
        }
        ++i;
        if (c == '=') {
            if (!inQuotes && line.equals == kNone) line.equals = i - 1;
        } else if (isLineEnd(c)) {
            if (i == line.begin + 1) {
                ++line.begin;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < data.size()) {
                const char escaped = data[i++];
                if (i < data.size() && isLineEnd(escaped) && isLineEnd(data[i]) && data[i] != escaped) ++i;
                escapeAtEnd = i == data.size();
            } else {
                escapeAtEnd = true;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.begin + 1) {  // ';' opening a line: a comment to the line's end
            while (i < data.size() && !isLineEnd(data[i])) ++i;
            while (i < data.size() && isSpace(data[i])) ++i;
            line.begin = i;
        } else if (!inQuotes) {
            --i;
            break;
        }
    }
    position = i;
    line.end = i;
    line.open = i == data.size() && (inQuotes || escapeAtEnd);
    if (line.end <= line.begin) return std::nullopt;
    return line;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::uint32_t point, std::string& out) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// A key or group name as the file spells it, as QSettings names it: '\' is
// '/', "%XX" and "%UXXXX" the character with that code.
std::string unescapedKey(std::string_view raw) {
    // QSettings decodes the name's UTF-8 first, which drops a byte order mark.
    if (raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
    std::string key;
    key.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            key += '/';
            ++i;
            continue;
        }
        if (c != '%' || i + 1 == raw.size()) {
            key += c;
            ++i;
            continue;
        }
        const bool wide = raw[i + 1] == 'U';
        const std::size_t first = i + (wide ? 2 : 1);
        const std::size_t digits = wide ? 4 : 2;
        std::uint32_t code = 0;
        bool valid = first + digits <= raw.size();
        for (std::size_t k = 0; valid && k < digits; ++k) {
            const int digit = hexDigit(raw[first + k]);
            valid = digit >= 0;
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        if (!valid) {
            key += '%';
            ++i;
            continue;
        }
        // A pair of "%U" halves names one character beyond the first 65536.
        if (code >= 0xD800 && code <= 0xDBFF && first + 10 <= raw.size() && raw.substr(first + 4, 2) == "%U") {
            std::uint32_t low = 0;
            bool lowValid = true;
            for (std::size_t k = 0; lowValid && k < 4; ++k) {
                const int digit = hexDigit(raw[first + 6 + k]);
                lowValid = digit >= 0;
                low = low * 16 + static_cast<std::uint32_t>(digit);
            }
            if (lowValid && low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00), key);
                i = first + 10;
                continue;
            }
        }
        appendUtf8(code, key);
        i = first + digits;
    }
    return key;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + ('a' - 'A')) : a) == b;
           });
}

std::string groupPrefix(std::string_view header) {
    const std::size_t close = header.find(']');
    const std::string_view name =
        trimmed(close == kNone ? header.substr(1) : header.substr(1, close - 1), kTrimmedBlanks);
    if (equalsIgnoringCase(name, "general")) return {};
    if (equalsIgnoringCase(name, "%general")) return std::string(name.substr(1)) + '/';
    return unescapedKey(name) + '/';
}

std::string_view prefixOf(std::string_view key) {
    const std::size_t slash = key.find('/');
    return slash == kNone ? std::string_view() : key.substr(0, slash + 1);
}

}  // namespace

IniDocument::IniDocument(std::string text) : text_(std::move(text)) {
    const std::string_view data = text_;
    if (data.starts_with(kByteOrderMark)) contentStart_ = kByteOrderMark.size();
    groups_.push_back(Group{.prefix = {}, .insertAt = contentStart_});
    std::size_t position = contentStart_;
    while (const auto line = readLine(data, position)) {
        if (line->open) openLineStart_ = physicalLineStart(line->begin);
        if (data[line->begin] == '[') {
            groups_.push_back(Group{.prefix = groupPrefix(data.substr(line->begin, line->end - line->begin)),
                                    .insertAt = physicalLineEnd(line->end),
                                    .headerStart = physicalLineStart(line->begin),
                                    .hasHeader = true});
            continue;
        }
        if (line->equals == kNone) continue;
        Group& group = groups_.back();
        std::string key = group.prefix;
        key += unescapedKey(trimmed(data.substr(line->begin, line->equals - line->begin), kTrimmedBlanks));
        byKey_[std::move(key)].push_back(entries_.size());
        std::size_t valueEnd = line->end;
        while (valueEnd > line->equals + 1 && (data[valueEnd - 1] == ' ' || data[valueEnd - 1] == '\t')) --valueEnd;
        entries_.push_back(Entry{.begin = line->begin,
                                 .valueBegin = line->equals + 1,
                                 .end = line->end,
                                 .valueEnd = valueEnd,
                                 .group = groups_.size() - 1});
        group.insertAt = physicalLineEnd(line->end);
        group.hasEntries = true;
    }
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].hasHeader || groups_[i].hasEntries) lastGroup_.insert_or_assign(groups_[i].prefix, i);
    }
}

std::optional<std::string_view> IniDocument::rawValue(std::string_view key) const {
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return std::nullopt;
    const Entry& entry = entries_[found->second.back()];
    return std::string_view(text_).substr(entry.valueBegin, entry.end - entry.valueBegin);
}

std::vector<std::string_view> IniDocument::keys() const {
    std::vector<std::string_view> keys;
    keys.reserve(byKey_.size());
    for (const auto& [key, entries] : byKey_) keys.push_back(key);
    return keys;
}

std::size_t IniDocument::physicalLineEnd(std::size_t position) const {
    while (position < text_.size() && !isLineEnd(text_[position])) ++position;
    return position;
}

std::size_t IniDocument::physicalLineStart(std::size_t position) const {
    while (position > contentStart_ && (text_[position - 1] == ' ' || text_[position - 1] == '\t')) --position;
    return position;
}

std::size_t IniDocument::pastLineEnd(std::size_t position) const {
    if (text_.compare(position, 2, "\r\n") == 0) return position + 2;
    return position < text_.size() ? position + 1 : position;
}

std::string_view IniDocument::lineEnd() const {
    const std::size_t feed = text_.find('\n');
    return feed != std::string::npos && feed > 0 && text_[feed - 1] == '\r' ? "\r\n" : "\n";
}

IniDocument::Edit IniDocument::removal(const Entry& entry) const {
    const std::size_t end = physicalLineEnd(entry.end);
    // A comment after the key is the user's and stays on its line.
    if (end != entry.end) return Edit{.begin = entry.begin, .end = entry.valueEnd, .replacement = {}};
    return Edit{.begin = physicalLineStart(entry.begin), .end = pastLineEnd(end), .replacement = {}};
}

std::string IniDocument::applied(std::vector<Edit> edits) const {
    // An insertion where a removal starts goes before it.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.begin != b.begin ? a.begin < b.begin : a.end < b.end; });
    std::string out;
    out.reserve(text_.size() + 256);
    std::size_t copied = 0;
    for (const Edit& edit : edits) {
        out.append(text_, copied, edit.begin - copied);
        out += edit.replacement;
        copied = edit.end;
    }
    out.append(text_, copied);
    // Only the file's first bytes can be its byte order mark: a line that a
    // removal brings up to the start, beginning with a mark of its own, would
    // lose that mark on reading and could turn from a key into a group.
    if (!edits.empty() && edits.front().begin == contentStart_ &&
        std::string_view(out).substr(contentStart_).starts_with(kByteOrderMark)) {
        out.insert(contentStart_, lineEnd());
    }
    return out;
}

std::string IniDocument::withEntry(std::string_view key, std::string_view line, std::string_view groupHeader) const {
    const std::string_view eol = lineEnd();
    std::vector<Edit> edits;
    std::string added;
    const std::string_view prefix = prefixOf(key);
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
        const auto& indices = found->second;
        const auto kept = std::find_if(indices.rbegin(), indices.rend(), [&](std::size_t index) {
            return groups_[entries_[index].group].prefix == prefix;
        });
        for (const std::size_t index : indices) {
            if (kept == indices.rend() || index != *kept) edits.push_back(removal(entries_[index]));
        }
        if (kept != indices.rend()) {
            const Entry& entry = entries_[*kept];
            edits.push_back(Edit{.begin = entry.begin, .end = entry.valueEnd, .replacement = line});
            return applied(std::move(edits));
        }
    }
    const auto group = lastGroup_.find(prefix);
    if (openLineStart_ && (group == lastGroup_.end() || groups_[group->second].insertAt > *openLineStart_)) {
        // Nothing can follow the last line, so the key goes first, in a
        // group of its own when it needs one, and the top-level keys after
        // it keep theirs.
        if (!prefix.empty()) added.append(groupHeader).append(eol);
        added.append(line).append(eol);
        if (!prefix.empty() && groups_.front().hasEntries) added.append("[General]").append(eol);
        edits.push_back(Edit{.begin = contentStart_, .end = contentStart_, .replacement = added});
        return applied(std::move(edits));
    }
    if (group != lastGroup_.end()) {
        // After the line end, not before it: a line that ends in an escaped
        // line end would take a line end put right after it as its own.
        std::size_t at = groups_[group->second].insertAt;
        if (at < text_.size()) {
            added.append(line).append(eol);
            at = pastLineEnd(at);
        } else {
            added.append(eol).append(line);
        }
        edits.push_back(Edit{.begin = at, .end = at, .replacement = added});
        return applied(std::move(edits));
    }
    const auto firstHeader = std::find_if(groups_.begin(), groups_.end(), [](const Group& g) { return g.hasHeader; });
    if (prefix.empty() && firstHeader != groups_.end()) {
        // Top-level keys come first, as QSettings writes them, and after
        // whatever the user wrote above the first group.
        added.append(groupHeader).append(eol).append(line).append(eol).append(eol);
        edits.push_back(Edit{.begin = firstHeader->headerStart, .end = firstHeader->headerStart, .replacement = added});
        return applied(std::move(edits));
    }
    const bool empty = text_.size() == contentStart_;
    if (!empty && !isLineEnd(text_.back())) added.append(eol);
    if (!empty && firstHeader != groups_.end()) added.append(eol);
    added.append(groupHeader).append(eol).append(line).append(eol);
    edits.push_back(Edit{.begin = text_.size(), .end = text_.size(), .replacement = added});
    return applied(std::move(edits));
}

std::string IniDocument::withoutEntry(std::string_view key) const {
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return text_;
    std::vector<Edit> edits;
    for (const std::size_t index : found->second) edits.push_back(removal(entries_[index]));
    return applied(std::move(edits));
}

}  // namespace dawnlet
