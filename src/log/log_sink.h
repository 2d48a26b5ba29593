#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dawnlet {

// Where diagnostic entries go. The application passes the real log writer to
// whatever logs; tests pass a recorder. Never fails towards the caller.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void log(std::string_view message, const std::vector<std::string>& details) = 0;
    void log(std::string_view message) { log(message, {}); }
};

}  // namespace dawnlet
