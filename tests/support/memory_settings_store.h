#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/store/settings_store.h"

namespace dawnlet::testing {

// A stored value. Byte strings are kept apart from texts because "schedules"
// must be a byte string: a text under that key reads as absent.
struct StoredBytes {
    std::string bytes;
    friend bool operator==(const StoredBytes&, const StoredBytes&) = default;
};
using StoredValue = std::variant<std::string, StoredBytes, double, bool>;

// Keeps values in memory; for tests.
class MemorySettingsStore final : public SettingsStore {
public:
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const override;
    [[nodiscard]] std::optional<std::string> bytes(std::string_view key) const override;
    [[nodiscard]] std::optional<double> number(std::string_view key) const override;
    void setText(std::string_view key, std::string_view value) override;
    void setBytes(std::string_view key, std::string_view value) override;
    void setNumber(std::string_view key, double value) override;
    void setFlag(std::string_view key, bool value);
    void remove(std::string_view key) override;
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> entries() const override;


private:
    std::map<std::string, StoredValue, std::less<>> values_;
};

}  // namespace dawnlet::testing
