#include "files/RenameError.h"

#include "text/Localization.h"

#include <cstring>

namespace lumaro {

std::string RenameError::description() const
{
    switch (case_) {
    case Case::system:
        // strerrordesc_np is strerror without the locale's translation.
        if (const char* text = ::strerrordesc_np(errorNumber_))
            return text;
        return "Unknown error " + std::to_string(errorNumber_);
    case Case::sourceMissing:
        return text::localized("Le fichier n'existe plus.");
    case Case::identityMismatch:
        return text::localized("Le fichier a été remplacé entre-temps.");
    case Case::unchanged:
        return text::localized("Le nom proposé est identique au nom actuel.");
    case Case::targetExists:
        return text::localized("Un fichier porte déjà ce nom.");
    case Case::invalidName:
        return text::localized("Nom invalide.");
    case Case::tooManyCollisions:
        return text::localized("Trop de fichiers portent déjà ce nom.");
    case Case::alreadyStarted:
        return text::localized("La surveillance est déjà démarrée.");
    }
    return {};
}

const char* RenameError::what() const noexcept
{
    switch (case_) {
    case Case::system:
        return "system";
    case Case::sourceMissing:
        return "sourceMissing";
    case Case::identityMismatch:
        return "identityMismatch";
    case Case::unchanged:
        return "unchanged";
    case Case::targetExists:
        return "targetExists";
    case Case::invalidName:
        return "invalidName";
    case Case::tooManyCollisions:
        return "tooManyCollisions";
    case Case::alreadyStarted:
        return "alreadyStarted";
    }
    return "RenameError";
}

} // namespace lumaro
