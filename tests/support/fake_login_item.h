#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/desktop/login_item.h"

namespace dawnlet::testing {

// Answers what it is told; for tests. `failWith` makes every later change
// fail with that message, leaving the status as it is.
class FakeLoginItemService final : public LoginItemService {
public:
    explicit FakeLoginItemService(bool enabled = false) : enabled_(enabled) {}
    [[nodiscard]] bool isEnabled() const override {
        ++reads_;
        return enabled_;
    }
    [[nodiscard]] std::optional<LoginItemError> setEnabled(bool enabled) override {
        ++changes_;
        if (failure_) return failure_;
        enabled_ = enabled;
        return std::nullopt;
    }
    // A change made behind the program's back (the desktop's own settings).
    void setStatus(bool enabled) { enabled_ = enabled; }
    void failWith(std::string message) { failure_ = LoginItemError{std::move(message)}; }
    [[nodiscard]] int reads() const { return reads_; }
    [[nodiscard]] int changes() const { return changes_; }

private:
    bool enabled_;
    std::optional<LoginItemError> failure_;
    mutable int reads_ = 0;
    int changes_ = 0;
};

}  // namespace dawnlet::testing
