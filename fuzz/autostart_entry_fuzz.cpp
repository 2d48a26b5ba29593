// The autostart entry is a file in the user's config folder that anybody
// with the user's rights, or a hand edit, may have written: whatever it
// holds, reading it must end without a crash, and what it is read to start
// must be a program that exists, found by an absolute path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/readers/autostart_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto program = dawnlet::autostartEntryProgram(text)) {
        if (!program->is_absolute() || !dawnlet::isExecutableFile(program->string())) std::abort();
    }
    if (dawnlet::autostartEntryIsActive(text) != dawnlet::autostartEntryProgram(text).has_value()) std::abort();

    // The input as an Exec value: a program read from it is never empty, and
    // one that needs no escapes reads back the same once quoted as we write
    // entries.
    if (const auto program = dawnlet::autostartProgram(text)) {
        if (program->empty()) std::abort();
        if (program->find_first_of("\"\\`$%\n\r\t") == std::string::npos) {
            const std::string written = "\"" + *program + "\" --login";
            if (dawnlet::autostartProgram(written) != program) std::abort();
        }
    }
    return 0;
}
