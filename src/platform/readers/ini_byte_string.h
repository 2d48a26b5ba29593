#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dawnlet {

// Plain C++, as these read a file the user may edit by hand (fuzzed in fuzz/).
//
// QSettings reads a byte string ("@ByteArray(...)") from its INI file by
// decoding the file's text and then keeping one byte per character: UTF-8
// typed into the file by hand ("Früh", "早") comes back as Latin-1 bytes or
// '?', which no JSON reader accepts. This reads the value under `key` in the
// file's top-level section ([General], or before any section; lines found
// as QSettings finds them, see IniDocument) again, keeping
// text as its UTF-8 bytes and escapes ("\xc3\xbc", "\"") as the bytes they
// name, which is how any JSON reader reads the text a user sees in the file.
//
// `qtBytes` is QSettings' own reading of the value. The result is given only
// when the value holds non-ASCII text and the reading agrees with QSettings'
// wherever QSettings keeps the text whole, so that nothing but the lost
// characters can differ; nothing otherwise, and the caller keeps `qtBytes`.
//   iniText "[General]\nschedules=\"@ByteArray([\\\"Fr\xc3\xbch\\\"])\"\n",
//   key "schedules", qtBytes "[\"Fr\xfch\"]"  gives  "[\"Fr\xc3\xbch\"]".
[[nodiscard]] std::optional<std::string> utf8ByteString(std::string_view iniText, std::string_view key,
                                                        std::string_view qtBytes);
// The same for the value as it stands after '=' (IniDocument::rawValue), for
// a caller that has found the line already.
[[nodiscard]] std::optional<std::string> utf8ByteStringOfValue(std::string_view rawValue, std::string_view qtBytes);

// The value under `key` (as above) when a person typed it as plain text
// where a byte string belongs, in the two ways a JSON reader may take it:
// `unescaped` undoes the INI quotes and escapes but keeps commas as text
// (QSettings would cut the value into a list at each), `asTyped` is the text
// after '=' as it stands, less surrounding blanks and one pair of quotes
// around the whole. Both lose a "@ByteArray(" ... ")" around them.
//   schedules="[{\"id\":\"A\"}]"       unescaped [{"id":"A"}]
//   schedules=@ByteArray([{"x":1,"y":2}])  asTyped   [{"x":1,"y":2}]
// Nothing when no line sets `key`.
struct TypedTextReadings {
    std::string unescaped;
    std::string asTyped;
    friend bool operator==(const TypedTextReadings&, const TypedTextReadings&) = default;
};
[[nodiscard]] std::optional<TypedTextReadings> typedTextReadings(std::string_view iniText, std::string_view key);
[[nodiscard]] TypedTextReadings typedTextReadingsOfValue(std::string_view rawValue);

// What to hand a JSON reader for the value under `key`: `storedBytes`
// (QSettings' reading, when the value is a byte string) if JSON takes them,
// else the first typed text reading JSON takes, else what does not read as
// JSON either way, as stored or else as typed, so that it can be kept aside.
// A list pasted by hand as plain text reads to QSettings as a text or, cut
// at its commas, as a list of texts, but the line in the file says what the
// person meant. Nothing when there are no bytes and no line.
[[nodiscard]] std::optional<std::string> jsonValueReading(std::string_view iniText, std::string_view key,
                                                          const std::optional<std::string>& storedBytes);
[[nodiscard]] std::optional<std::string> jsonValueReadingOfValue(std::optional<std::string_view> rawValue,
                                                                 const std::optional<std::string>& storedBytes);

}  // namespace dawnlet
