#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dawnlet {

// Plain C++, as it reads a file the user may edit by hand (fuzzed in fuzz/).
//
// An INI file in QSettings' format, read once in time linear in its size:
// where each line that sets a key lies, so that any key's value is found
// without reading the text again, and one key can be set or removed with
// every other byte of the file kept where it was (comments, blank lines,
// other groups and keys, a byte order mark, CRLF line ends).
//
// Lines are told apart as QSettings tells them: a line ends at a line feed
// or carriage return that is neither escaped by a backslash nor inside
// double quotes; ';' outside quotes starts a comment to the end of the line;
// a UTF-8 byte order mark at the start is skipped. A key is named as
// QSettings names it: "showMenu" for a line in [General] (any case) or before
// any group, "Other/k" for one under [Other], with "%XX", "%UXXXX" and '\'
// in the file undone ("a%20b\\c" is "a b/c"). Of two lines that set one
// key, the last one counts.
//   "; mine\r\n[General]\r\nshowMenu=always\r\n"  holds "showMenu", whose raw value is "always".
class IniDocument {
public:
    explicit IniDocument(std::string text = {});

    [[nodiscard]] const std::string& text() const { return text_; }

    // The text after '=' of the line that sets `key` up to its end or a
    // comment, blanks, escapes and quotes as they stand (a view into
    // text(), valid while the document lives); nothing when no line does.
    [[nodiscard]] std::optional<std::string_view> rawValue(std::string_view key) const;

    // The keys the file sets, each once, in ascending byte order.
    [[nodiscard]] std::vector<std::string_view> keys() const;

    // The text with `key` set by `line` ("showMenu=counting", written as the
    // caller's INI writer writes it): in place of the last line that set it
    // in its own group, any other line for it gone (one spelt from another
    // group, as "Other\k" at the top level, cannot take a line written
    // for [Other]); else after the last key of its group, or,
    // when the file has no such group, under `groupHeader` ("[General]" for
    // a key without a slash, "[Other]" for "Other/k"), which goes before the
    // first group for [General] and at the end for any other. A new line
    // ends as the file's first line does (CRLF or LF).
    [[nodiscard]] std::string withEntry(std::string_view key, std::string_view line,
                                        std::string_view groupHeader) const;
    // The text without any line that sets `key`; a comment after one on its
    // line stays.
    [[nodiscard]] std::string withoutEntry(std::string_view key) const;

private:
    struct Entry {
        std::size_t begin = 0;       // the key's first byte
        std::size_t valueBegin = 0;  // past the '='
        std::size_t end = 0;         // the logical line's end, before a comment or the line's end
        std::size_t valueEnd = 0;    // `end` less the blanks before it
        std::size_t group = 0;       // in groups_
    };
    struct Group {
        std::string prefix;         // "" for the top level, else the name and '/'
        std::size_t insertAt = 0;   // the end of the physical line of its header or last key
        std::size_t headerStart = 0;
        bool hasHeader = false;
        bool hasEntries = false;
    };
    struct Edit {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::string_view replacement;
    };

    [[nodiscard]] std::size_t physicalLineEnd(std::size_t position) const;
    [[nodiscard]] std::size_t physicalLineStart(std::size_t position) const;
    [[nodiscard]] std::size_t pastLineEnd(std::size_t position) const;
    [[nodiscard]] std::string_view lineEnd() const;
    [[nodiscard]] Edit removal(const Entry& entry) const;
    [[nodiscard]] std::string applied(std::vector<Edit> edits) const;

    std::string text_;
    std::size_t contentStart_ = 0;  // past a byte order mark
    // Where the last line starts when it runs open to the end of the text.
    std::optional<std::size_t> openLineStart_;
    std::vector<Entry> entries_;
    std::vector<Group> groups_;
    // Each key's entries, in file order.
    std::map<std::string, std::vector<std::size_t>, std::less<>> byKey_;
    // The last occurrence in groups_ of each group that holds a header or a key.
    std::map<std::string, std::size_t, std::less<>> lastGroup_;
};

}  // namespace dawnlet
