// The one error of content extraction, shared by the router and every reader. It carries
// no user-facing text: the pipeline logs it and leaves the file without a marker.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumaro {

class SummarizerError : public std::exception {
public:
    enum class Case { unsupportedType, unreadable, locked };

    // No reader for the file: the extension or content-type identifier.
    [[nodiscard]] static SummarizerError unsupportedType(std::string type)
    {
        return SummarizerError(Case::unsupportedType, std::move(type), {});
    }
    // Cannot be opened or read, holds nothing usable, or is over a size limit.
    [[nodiscard]] static SummarizerError unreadable(std::filesystem::path file)
    {
        return SummarizerError(Case::unreadable, {}, std::move(file));
    }
    // Encrypted.
    [[nodiscard]] static SummarizerError locked(std::filesystem::path file)
    {
        return SummarizerError(Case::locked, {}, std::move(file));
    }

    [[nodiscard]] Case errorCase() const { return case_; }
    [[nodiscard]] const std::string& type() const { return type_; }
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] const char* what() const noexcept override
    {
        switch (case_) {
        case Case::unsupportedType:
            return "unsupportedType";
        case Case::unreadable:
            return "unreadable";
        case Case::locked:
            return "locked";
        }
        return "SummarizerError";
    }

    friend bool operator==(const SummarizerError& a, const SummarizerError& b)
    {
        return a.case_ == b.case_ && a.type_ == b.type_ && a.file_ == b.file_;
    }

private:
    SummarizerError(Case c, std::string type, std::filesystem::path file)
        : case_(c), type_(std::move(type)), file_(std::move(file)) { }
    Case case_;
    std::string type_;
    std::filesystem::path file_;
};

} // namespace lumaro
