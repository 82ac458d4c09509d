// What every fuzz harness shares: a scratch file for the readers that take a path, a check
// that stops the run on a broken property, the properties every summary must hold, and a
// cursor that cuts one input into several values.
#pragma once

#include "naming/ContentSummary.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumaro::fuzz {

// Writes the bytes to a file of that name in this process's scratch folder (replacing the
// previous input) and returns its path. The folder goes when the process ends.
[[nodiscard]] std::filesystem::path writeInput(std::string_view name, const std::uint8_t* data, std::size_t size);

// Aborts with the message when the property does not hold, so that the fuzzer keeps the input.
void check(bool property, std::string_view what);

// Every text of the summary is valid UTF-8 and the summary encodes as JSON (what the
// pipeline tool prints).
void checkSummary(const ContentSummary& summary);

// Cuts an input into values, front to back; past the end every value is empty or zero, so
// any input decodes.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) { }

    [[nodiscard]] std::uint8_t byte()
    {
        if (bytes_.empty())
            return 0;
        const auto value = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return value;
    }
    // A two-byte length, then that many bytes (fewer at the end).
    [[nodiscard]] std::string text()
    {
        const std::size_t length = static_cast<std::size_t>(byte()) << 8 | byte();
        const auto taken = bytes_.substr(0, length);
        bytes_.remove_prefix(taken.size());
        return std::string(taken);
    }
    [[nodiscard]] std::string rest()
    {
        std::string all(bytes_);
        bytes_ = {};
        return all;
    }

private:
    std::string_view bytes_;
};

} // namespace lumaro::fuzz
