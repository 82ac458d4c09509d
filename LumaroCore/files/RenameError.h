// The one error of the file services that touch the file system: the renamer, the undo,
// the processed marker and the folder watcher. Its French texts are what the user reads in
// the menu window and the history; the system case shows the C library's own text.
#pragma once

#include <cstdint>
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
        // A folder cannot be watched because one of inotify's per-user limits is reached:
        // fs.inotify.max_user_watches (errno ENOSPC) or fs.inotify.max_user_instances (EMFILE).
        watchLimitReached,
        instanceLimitReached,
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
    // With the limit's current value, 0 when unknown; the text says how to raise it.
    [[nodiscard]] static RenameError watchLimitReached(std::uint64_t limit);
    [[nodiscard]] static RenameError instanceLimitReached(std::uint64_t limit);

    [[nodiscard]] Case errorCase() const { return case_; }
    // The errno of system and of the two limits; 0 for the other cases.
    [[nodiscard]] int errorNumber() const { return errorNumber_; }
    // The value of the limit reached; 0 for the other cases.
    [[nodiscard]] std::uint64_t limit() const { return limit_; }
    // The user's text: French (through the core's localisation table), or for system the C
    // library's untranslated text for the errno.
    [[nodiscard]] std::string description() const;
    // The case name, for logs.
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const RenameError& a, const RenameError& b)
    {
        return a.case_ == b.case_ && a.errorNumber_ == b.errorNumber_ && a.limit_ == b.limit_;
    }

private:
    RenameError(Case c, int errorNumber, std::uint64_t limit = 0) : case_(c), errorNumber_(errorNumber), limit_(limit) { }
    Case case_;
    int errorNumber_;
    std::uint64_t limit_;
};

} // namespace lumaro
