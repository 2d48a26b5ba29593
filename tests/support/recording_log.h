#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "log/log_sink.h"

namespace dawnlet::testing {

// Keeps every entry it is sent, in order; for tests. Made with
// `expectNoDetails`, an entry that comes with details fails the test.
class RecordingLog final : public LogSink {
public:
    struct Entry {
        std::string message;
        std::vector<std::string> details;
    };

    explicit RecordingLog(bool expectNoDetails = false) : expectNoDetails_(expectNoDetails) {}

    using LogSink::log;
    void log(std::string_view message, const std::vector<std::string>& details) override {
        if (expectNoDetails_) {
            EXPECT_TRUE(details.empty()) << message;
        }
        entries.push_back({std::string(message), details});
    }

    // The messages alone, in order.
    [[nodiscard]] std::vector<std::string> lines() const {
        std::vector<std::string> messages;
        for (const Entry& entry : entries) messages.push_back(entry.message);
        return messages;
    }
    // How many entries have exactly this message.
    [[nodiscard]] int count(std::string_view message) const {
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(), [message](const Entry& entry) { return entry.message == message; }));
    }
    // How many messages begin with `prefix`.
    [[nodiscard]] int countStartingWith(std::string_view prefix) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [prefix](const Entry& entry) { return entry.message.starts_with(prefix); }));
    }

    std::vector<Entry> entries;

private:
    bool expectNoDetails_;
};

}  // namespace dawnlet::testing
