// A random (version 4) identifier, written in the canonical upper-case form
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F". The bytes come from getrandom; nothing is
// derived from the machine or the time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

struct Uuid {
    std::array<std::uint8_t, 16> bytes {};

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

    // Throws std::system_error when the kernel gives no random bytes.
    [[nodiscard]] static Uuid random();
    // The 36-character form, either case; nothing for anything else.
    [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);
    [[nodiscard]] std::string string() const;
};

} // namespace lumaro
