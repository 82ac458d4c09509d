// A settings write that did not reach the disk. The description is French and meant for
// the user, who reads it after "Réglages non enregistrés : "; what() is for the log.
#pragma once

#include <exception>
#include <string>

namespace lumaro {

class SettingsError : public std::exception {
public:
    enum class Case {
        folderNotCreatable, // the settings folder is missing and cannot be made
        fileNotWritable,    // the settings file cannot be written
    };

    // The folder could not be made, with the errno of the failure.
    [[nodiscard]] static SettingsError folderNotCreatable(int errorNumber);
    [[nodiscard]] static SettingsError fileNotWritable();

    [[nodiscard]] Case errorCase() const { return case_; }
    // The errno of folderNotCreatable; 0 otherwise.
    [[nodiscard]] int errorNumber() const { return errorNumber_; }
    // The reason in French, through the localisation table.
    [[nodiscard]] std::string description() const;
    // The case and the C library's text, in English, for the log.
    [[nodiscard]] const char* what() const noexcept override { return logText_.c_str(); }

    friend bool operator==(const SettingsError& a, const SettingsError& b)
    {
        return a.case_ == b.case_ && a.errorNumber_ == b.errorNumber_;
    }

private:
    SettingsError(Case c, int errorNumber);
    Case case_;
    int errorNumber_;
    std::string logText_;
};

} // namespace lumaro
