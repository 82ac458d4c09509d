/*
 * Builds the log text in the constructor, because what() is noexcept and returns a pointer into
 * the stored string. The French text is looked up at each call of description() instead.
 */
#include "model/SettingsError.h"

#include "text/Localization.h"

#include <cstring>

namespace lumaro {

SettingsError::SettingsError(Case c, int errorNumber) : case_(c), errorNumber_(errorNumber)
{
    if (case_ == Case::fileNotWritable) {
        logText_ = "settings file not writable";
        return;
    }
    // strerrordesc_np: the C library's text without the locale's translation.
    const char* reason = ::strerrordesc_np(errorNumber_);
    // The C library gives null for an unknown errno, and the number stands in; EACCES gives
    // "settings folder not creatable: Permission denied".
    logText_ = std::string("settings folder not creatable: ")
        + (reason ? reason : "error " + std::to_string(errorNumber_));
}

SettingsError SettingsError::folderNotCreatable(int errorNumber) { return SettingsError(Case::folderNotCreatable, errorNumber); }

SettingsError SettingsError::fileNotWritable() { return SettingsError(Case::fileNotWritable, 0); }

std::string SettingsError::description() const
{
    switch (case_) {
    case Case::folderNotCreatable:
        return text::localized("le dossier des réglages ne peut pas être créé.");
    case Case::fileNotWritable:
        return text::localized("le fichier des réglages ne peut pas être écrit.");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace lumaro
