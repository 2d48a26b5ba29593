// The settings file is edited by hand: whatever text it holds, and whatever
// QSettings made of the value, reading a byte string again must end without
// undefined behaviour, and may only ever differ from QSettings' reading for
// a value with typed text past ASCII in it. The input is the file's text, a
// NUL, then QSettings' reading.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/readers/ini_byte_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view ini = input.substr(0, nul);
    const std::string_view qtBytes = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const auto bytes = dawnlet::utf8ByteString(ini, "schedules", qtBytes);
    if (bytes) {
        if (std::none_of(ini.begin(), ini.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            std::abort();
        }
        // Each byte read stands for at least one byte of the file.
        if (bytes->size() > ini.size()) std::abort();
    }
    return 0;
}
