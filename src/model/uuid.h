#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dawnlet {

// A 128-bit identifier in its canonical text form
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": 8-4-4-4-12 hexadecimal digits.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // Accepts exactly the 36-character canonical form, digits in either case.
    [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);

    // A new random (version 4) id from the operating system's random source.
    [[nodiscard]] static Uuid random();

    // The canonical form in upper case.
    [[nodiscard]] std::string toString() const;

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace dawnlet
