// Whatever the reminder's state file holds, the reader finishes and answers
// with a piece of the text itself, free of line breaks.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/readers/reminder_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto value = dawnlet::remindedWakeUpText(input);
    if (!value) return 0;
    if (value->data() < input.data() || value->data() + value->size() > input.data() + input.size()) std::abort();
    if (value->find('\n') != std::string_view::npos) std::abort();
    return 0;
}
