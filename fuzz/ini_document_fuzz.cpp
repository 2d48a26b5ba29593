// The settings file is edited by hand: whatever text it holds, reading it
// must end without undefined behaviour, and setting or removing one key must
// leave every other key's value as it stands and give the key exactly the
// value written. The input is the file's text.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/readers/ini_document.h"

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

Values valuesOf(const dawnlet::IniDocument& document) {
    Values values;
    for (const std::string_view key : document.keys()) {
        const auto raw = document.rawValue(key);
        if (!raw) std::abort();
        // Blanks before a comment are no part of a value to QSettings, and
        // a changed line may keep them or not.
        values.emplace(key, raw->substr(0, raw->find_last_not_of(" \t") + 1));
    }
    return values;
}

void expectChanged(const Values& before, const dawnlet::IniDocument& after, std::string_view key,
                   const char* value) {
    Values expected = before;
    if (value == nullptr) {
        if (const auto found = expected.find(key); found != expected.end()) expected.erase(found);
    } else {
        expected.insert_or_assign(std::string(key), value);
    }
    if (valuesOf(after) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const dawnlet::IniDocument document(std::string(reinterpret_cast<const char*>(data), size));
    const Values before = valuesOf(document);
    for (const auto& [key, header, entry, value] :
         {std::tuple{"schedules", "[General]", "schedules=@ByteArray([])", "@ByteArray([])"},
          std::tuple{"Other/k", "[Other]", "k=\"a;b\"", "\"a;b\""}}) {
        expectChanged(before, dawnlet::IniDocument(document.withEntry(key, entry, header)), key, value);
        expectChanged(before, dawnlet::IniDocument(document.withoutEntry(key)), key, nullptr);
    }
    return 0;
}
