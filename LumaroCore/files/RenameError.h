// The one error of the file services that touch the file system: the renamer, the undo,
// the processed marker and the folder watcher. Its French texts are what the user reads in
// the menu window and the history; the system case shows the C library's own text.
#pragma once

#include <stdexcept>
#include <string>

namespace lumaro {

class RenameError : public std::exception {
public:
    enum class Case {
        system,
        sourceMissing,
        identityMismatch,
        unchanged,
        targetExists,
        invalidName,
        tooManyCollisions,
        alreadyStarted,
    };

    // A failed system call, with its errno.
    [[nodiscard]] static RenameError system(int errorNumber) { return RenameError(Case::system, errorNumber); }
    [[nodiscard]] static RenameError sourceMissing() { return RenameError(Case::sourceMissing, 0); }
    [[nodiscard]] static RenameError identityMismatch() { return RenameError(Case::identityMismatch, 0); }
    [[nodiscard]] static RenameError unchanged() { return RenameError(Case::unchanged, 0); }
    [[nodiscard]] static RenameError targetExists() { return RenameError(Case::targetExists, 0); }
    [[nodiscard]] static RenameError invalidName() { return RenameError(Case::invalidName, 0); }
    [[nodiscard]] static RenameError tooManyCollisions() { return RenameError(Case::tooManyCollisions, 0); }
    [[nodiscard]] static RenameError alreadyStarted() { return RenameError(Case::alreadyStarted, 0); }

    [[nodiscard]] Case errorCase() const { return case_; }
    // The errno of system; 0 for the other cases.
    [[nodiscard]] int errorNumber() const { return errorNumber_; }
    // The user's text: French (through the core's localisation table), or for system the C
    // library's untranslated text for the errno.
    [[nodiscard]] std::string description() const;
    // The case name, for logs.
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const RenameError& a, const RenameError& b)
    {
        return a.case_ == b.case_ && a.errorNumber_ == b.errorNumber_;
    }

private:
    RenameError(Case c, int errorNumber) : case_(c), errorNumber_(errorNumber) { }
    Case case_;
    int errorNumber_;
};

} // namespace lumaro
