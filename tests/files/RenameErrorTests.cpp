/*
 * Pins the French texts that rename errors show to the user, byte for byte, and the rules for
 * comparing errors. Fixed cases carry a fixed sentence, system errors take theirs from the C
 * library, and the two inotify limits build a message with a suggested new value. Equality looks
 * at the case and its number, not just at the errno, so errors that share an errno stay distinct.
 */
#include "files/RenameError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

namespace lumaro {
namespace {

TEST(RenameError, EveryCaseShowsItsTextByteForByte)
{
    // Accented letters are spelled as UTF-8 bytes to make the comparison independent of the source
    // encoding. The last literal is split before "e." because a hex escape takes in every hex
    // digit that follows, and that e would become part of it.
    const struct {
        RenameError error;
        const char* text;
    } cases[] = {
        { RenameError::sourceMissing(), "Le fichier n'existe plus." },
        { RenameError::identityMismatch(), "Le fichier a \xC3\xA9t\xC3\xA9 remplac\xC3\xA9 entre-temps." },
        { RenameError::unchanged(), "Le nom propos\xC3\xA9 est identique au nom actuel." },
        { RenameError::targetExists(), "Un fichier porte d\xC3\xA9j\xC3\xA0 ce nom." },
        { RenameError::invalidName(), "Nom invalide." },
        { RenameError::tooManyCollisions(), "Trop de fichiers portent d\xC3\xA9j\xC3\xA0 ce nom." },
        { RenameError::alreadyStarted(), "La surveillance est d\xC3\xA9j\xC3\xA0 d\xC3\xA9marr\xC3\xA9"
                                         "e." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.what());
        EXPECT_EQ(c.error.description(), c.text);
    }
}

TEST(RenameError, SystemTextIsTheCLibrarysUntranslatedOne)
{
    // Whatever the user's language, the errno text stays the C library's own.
    const char* previous = std::setlocale(LC_MESSAGES, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string saved = previous ? previous : "C";
    // The result is not looked at: without this locale installed the call changes nothing, and the
    // expectation below still applies.
    std::setlocale(LC_MESSAGES, "fr_FR.UTF-8");
    EXPECT_EQ(RenameError::system(EACCES).description(), "Permission denied");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_MESSAGES, saved.c_str());
    EXPECT_EQ(RenameError::system(EACCES).errorNumber(), EACCES);
}

TEST(RenameError, AnInotifyLimitSaysWhichAndHowToRaiseItWithoutLoweringIt)
{
    // The suggested value is twice the current one: 8192 gives 16384 and 128 gives 256. With 0,
    // for a limit that is unknown, the message leaves out the current value and proposes 524288.
    const struct {
        RenameError error;
        int errorNumber;
        const char* reached;
        const char* raise;
        const char* keep;
    } cases[] = {
        { RenameError::watchLimitReached(8192), ENOSPC,
            "Le syst\xC3\xA8me a atteint sa limite de surveillances de fichiers (fs.inotify.max_user_watches = 8192).",
            "sudo sysctl -w fs.inotify.max_user_watches=16384", "\xC2\xAB fs.inotify.max_user_watches = 16384 \xC2\xBB" },
        { RenameError::instanceLimitReached(128), EMFILE,
            "Le syst\xC3\xA8me a atteint sa limite d'instances de surveillance de fichiers "
            "(fs.inotify.max_user_instances = 128).",
            "sudo sysctl -w fs.inotify.max_user_instances=256", "\xC2\xAB fs.inotify.max_user_instances = 256 \xC2\xBB" },
        // The current value could not be read: a usual value is offered.
        { RenameError::watchLimitReached(0), ENOSPC,
            "Le syst\xC3\xA8me a atteint sa limite de surveillances de fichiers (fs.inotify.max_user_watches).",
            "sudo sysctl -w fs.inotify.max_user_watches=524288", "fs.inotify.max_user_watches = 524288" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.what());
        const std::string text = c.error.description();
        // Position 0 means the message opens with the explanation; the command and the setting to
        // keep may come anywhere after it.
        EXPECT_EQ(text.find(c.reached), 0U) << text;
        EXPECT_NE(text.find(c.raise), std::string::npos) << text;
        EXPECT_NE(text.find(c.keep), std::string::npos) << text;
        EXPECT_NE(text.find("/etc/sysctl.d/"), std::string::npos) << text;
        EXPECT_EQ(c.error.errorNumber(), c.errorNumber);
        // Same errno, different case: a full watch table must not compare equal to a plain ENOSPC,
        // whose text would offer no remedy.
        EXPECT_NE(c.error, RenameError::system(c.errorNumber));
    }
    // The limit takes part in equality too, though both errors have the same errno.
    EXPECT_NE(RenameError::watchLimitReached(8192), RenameError::watchLimitReached(16384));
}

TEST(RenameError, EqualityComparesCaseAndErrno)
{
    // ENOENT from the system and a missing source stay apart, in comparison and in text, although
    // both speak of a file that is not there.
    EXPECT_NE(RenameError::system(ENOENT), RenameError::sourceMissing());
    EXPECT_NE(RenameError::system(ENOENT).description(), RenameError::sourceMissing().description());
    EXPECT_EQ(RenameError::system(ENOENT), RenameError::system(ENOENT));
    EXPECT_NE(RenameError::system(ENOENT), RenameError::system(EACCES));
    EXPECT_EQ(RenameError::unchanged(), RenameError::unchanged());
}

} // namespace
} // namespace lumaro
