#pragma once

#include <map>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QVariant>

namespace dawnlet {

// The INI text QSettings writes for these values, byte for byte, so that a
// file we write reads back the same in QSettings and in any earlier copy of
// the program. Keys are UTF-8; a key with a slash goes to the section named
// by what precedes it. Top-level keys come first under [General], then each
// section in key order, with a blank line before each section after the
// first; within a section, keys in order. A text becomes its UTF-8 with
// escapes for control characters (quoted when it holds ';', ',' or '='), a
// byte string "@ByteArray(...)" with "\xNN" for bytes past ASCII:
//   {"schedules": QByteArray("[\"Fr\xc3\xbch\"]"), "showMenu": "always"} gives
//   "[General]\nschedules=@ByteArray([\\\"Fr\\xc3\\xbch\\\"])\nshowMenu=always\n".
// (QSettings keeps keys it read at their old places in a file it rewrites;
// this writer does not, and the order is all that differs.)
[[nodiscard]] QByteArray iniFileText(const std::map<std::string, QVariant, std::less<>>& values);

// One key's line as iniFileText writes it, without its line end, and the
// header of the group it goes to, for changing one key of a file in place
// (IniDocument::withEntry):
//   iniLine("showMenu", "counting")   gives  {"[General]", "showMenu=counting"}
//   iniLine("Other/a b", "1")         gives  {"[Other]", "a%20b=1"}
struct IniLine {
    QByteArray groupHeader;
    QByteArray entry;
};
[[nodiscard]] IniLine iniLine(std::string_view key, const QVariant& value);

}  // namespace dawnlet
