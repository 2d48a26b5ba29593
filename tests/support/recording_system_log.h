/*
 * Records notices and errors in one shared list, so a test can check their order across both
 * levels.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "log/diagnostic_log.h"

namespace dawnlet::testing {

// Keeps what it is sent, in order; for tests.
class RecordingSystemLog final : public SystemLog {
public:
    enum class Level { notice, error };
    struct Record {
        Level level;
        std::string text;
        // Lets a test compare whole records, level and text together.
        friend bool operator==(const Record&, const Record&) = default;
    };
    // Copies the text, since the view may not outlive the call.
    void notice(std::string_view text) override { records.push_back({Level::notice, std::string(text)}); }
    void error(std::string_view text) override { records.push_back({Level::error, std::string(text)}); }

    std::vector<Record> records;
};

}  // namespace dawnlet::testing
