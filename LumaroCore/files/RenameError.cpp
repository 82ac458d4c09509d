/*
 * Builds the two inotify limit errors and turns an error into text, either for the user or for
 * logs. description() is localised, except for system, which uses the C library's wording; what()
 * returns fixed case names. Both switch over the same cases, so a new case needs an entry in each.
 */
#include "files/RenameError.h"

#include "text/Localization.h"

#include <cerrno>
#include <cstring>

namespace lumaro {
namespace {

// The French text of a limit reached: which one, and how to raise it now and for good. The
// value suggested is twice the current one, so following the advice never lowers a limit.
std::string limitText(const char* reached, const char* sysctl, std::uint64_t current, std::uint64_t usual)
{
    // With the sysctl name fs.inotify.max_user_instances and a current value of 128, the first
    // sentence shows "fs.inotify.max_user_instances = 128" and the advice suggests 256. With 0,
    // meaning unknown, the bare name is shown and the usual value, here 1024, is suggested.
    const std::string name(sysctl);
    const std::string raised = std::to_string(current > 0 ? 2 * current : usual);
    const std::string text
        = text::localizedWith(reached, { current > 0 ? name + " = " + std::to_string(current) : name });
    // The command needs name=value without spaces to stay one shell argument, while the
    // configuration line is written with spaces, hence two separate substitutions.
    const std::string howTo
        = text::localizedWith("Pour la relever : sudo sysctl -w %1, et pour la garder après un "
                              "redémarrage, la ligne « %2 » dans un fichier de /etc/sysctl.d/.",
            { name + "=" + raised, name + " = " + raised });
    return text + " " + howTo;
}

} // namespace

RenameError RenameError::watchLimitReached(std::uint64_t limit)
{
    // The errno is fixed to the one inotify reports for this limit, so errorNumber() is meaningful
    // although no errno is passed in.
    return RenameError(Case::watchLimitReached, ENOSPC, limit);
}

RenameError RenameError::instanceLimitReached(std::uint64_t limit)
{
    // EMFILE sets this limit apart from the watch limit, which is ENOSPC.
    return RenameError(Case::instanceLimitReached, EMFILE, limit);
}

std::string RenameError::description() const
{
    // There is no default label, so a compiler with switch warnings on can point out a case that
    // has no text.
    switch (case_) {
    case Case::system:
        // strerrordesc_np is strerror without the locale's translation.
        if (const char* text = ::strerrordesc_np(errorNumber_))
            return text;
        // strerrordesc_np returns null for a number it does not know; the number is then shown so
        // that the message still identifies the failure.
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
    case Case::watchLimitReached:
        return limitText("Le système a atteint sa limite de surveillances de fichiers (%1).",
            "fs.inotify.max_user_watches", limit_, 524288);
    case Case::instanceLimitReached:
        return limitText("Le système a atteint sa limite d'instances de surveillance de fichiers (%1).",
            "fs.inotify.max_user_instances", limit_, 1024);
    }
    // Reached only if case_ holds a value outside the enumeration.
    return {};
}

const char* RenameError::what() const noexcept
{
    // String literals live as long as the program and need no allocation, which lets this function
    // be noexcept and the pointer outlive the error object.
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
    case Case::watchLimitReached:
        return "watchLimitReached";
    case Case::instanceLimitReached:
        return "instanceLimitReached";
    }
    return "RenameError";
}

} // namespace lumaro
