// The failures of the store: opening it, reading from it, saving to it. The description is
// French and meant for the user; the application puts "Base de données : " before it.
#pragma once

#include <stdexcept>
#include <string>

namespace lumaro {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& description) : std::runtime_error(description) { }

    [[nodiscard]] std::string description() const { return what(); }

    friend bool operator==(const StoreError& a, const StoreError& b)
    {
        return std::string(a.what()) == b.what();
    }
};

} // namespace lumaro
