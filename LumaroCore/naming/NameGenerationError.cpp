/*
 * Turns the error's case into a fixed identifier; the texts are literals, so the returned pointer
 * stays valid after the exception is gone.
 */
#include "naming/TitleGenerating.h"

namespace lumaro {

const char* NameGenerationError::what() const noexcept
{
    switch (case_) {
    case Case::modelUnavailable:
        return "modelUnavailable";
    case Case::timeout:
        return "timeout";
    case Case::busy:
        return "busy";
    case Case::nothingToPropose:
        return "nothingToPropose";
    }
    return "NameGenerationError";
}

} // namespace lumaro
