#include "files/RenameError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

namespace lumaro {
namespace {

TEST(RenameError, EveryCaseShowsItsTextByteForByte)
{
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
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_MESSAGES, "fr_FR.UTF-8");
    EXPECT_EQ(RenameError::system(EACCES).description(), "Permission denied");
    std::setlocale(LC_MESSAGES, saved.c_str());
    EXPECT_EQ(RenameError::system(EACCES).errorNumber(), EACCES);
}

TEST(RenameError, EqualityComparesCaseAndErrno)
{
    EXPECT_NE(RenameError::system(ENOENT), RenameError::sourceMissing());
    EXPECT_NE(RenameError::system(ENOENT).description(), RenameError::sourceMissing().description());
    EXPECT_EQ(RenameError::system(ENOENT), RenameError::system(ENOENT));
    EXPECT_NE(RenameError::system(ENOENT), RenameError::system(EACCES));
    EXPECT_EQ(RenameError::unchanged(), RenameError::unchanged());
}

} // namespace
} // namespace lumaro
