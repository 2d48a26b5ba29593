#pragma once

#include <string_view>

#include <QVariant>

namespace dawnlet {

// A value of an INI file as QSettings reads it, from the text after '=' as
// it stands in the file (IniDocument::rawValue): quotes and escapes undone,
// typed text as UTF-8, a comma outside quotes cutting it into a list, and
// the "@" forms iniFileText writes read back to their types:
//   07:30                    gives QString("07:30")
//   "a, b"                   gives QString("a, b")
//   a, b                     gives QStringList{"a", "b"}
//   @ByteArray(\x1\"x)       gives QByteArray("\x01\"x")
//   @Invalid()               gives an invalid QVariant
[[nodiscard]] QVariant iniValue(std::string_view rawValue);

}  // namespace dawnlet
