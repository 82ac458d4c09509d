// A text recognition that could not run or did not finish in time. Readers pass it on
// unchanged. A stop request ends recognition with CancellationError instead.
#pragma once

#include <exception>

namespace lumaro {

class TextRecognitionError : public std::exception {
public:
    enum class Case { engineUnavailable, invalidImage, timedOut };

    explicit TextRecognitionError(Case c) : case_(c) { }
    [[nodiscard]] Case errorCase() const { return case_; }
    [[nodiscard]] const char* what() const noexcept override
    {
        switch (case_) {
        case Case::engineUnavailable:
            return "text recognition engine unavailable";
        case Case::invalidImage:
            return "invalid image for text recognition";
        case Case::timedOut:
            return "text recognition timed out";
        }
        return "text recognition failed";
    }
    friend bool operator==(const TextRecognitionError& a, const TextRecognitionError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

} // namespace lumaro
