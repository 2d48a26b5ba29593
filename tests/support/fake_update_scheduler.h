#pragma once

#include <string>
#include <vector>

#include "platform/scheduling/update_scheduler.h"

namespace dawnlet::testing {

// A scheduler for tests: it keeps what was planned and fires when told to.
class FakeUpdateScheduler final : public UpdateScheduler {
    Q_OBJECT
public:
    using UpdateScheduler::UpdateScheduler;
    void planUpdate(Instant when) override { planned.push_back(when); }
    [[nodiscard]] std::string description() const override { return "as the test says"; }
    void fire() { emit updateDue(); }

    std::vector<Instant> planned;
};

}  // namespace dawnlet::testing
