/*
 * Checks how file names, extensions and type identifiers resolve to content types, and how one
 * type conforms to a broader one. Lookups return an optional, and two helpers unwrap it: one gives
 * a readable placeholder for a missing type, the other records a failure. The conformance tests
 * build on the lookups, so a broken lookup shows up there as well.
 */
#include "platform/ContentTypes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumaro {
namespace {

// A missing type becomes "(none)", so the table can expect it like any other result.
std::string typeOf(const char* name)
{
    const auto type = ContentTypes::forFileName(name);
    return type ? type->identifier : "(none)";
}

// EXPECT is used because a fatal ASSERT needs a function returning void. After a failure the
// caller gets a default ContentType and carries on.
ContentType named(const char* identifier)
{
    const auto type = ContentTypes::withIdentifier(identifier);
    EXPECT_TRUE(type.has_value()) << identifier;
    return type.value_or(ContentType {});
}

// The first path need not exist, since the name alone decides. Upper-case extensions count the
// same as lower-case ones, and "point." has an empty extension, so it has no type.
TEST(ContentTypes, TypesComeFromTheFileNameAlone)
{
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        { "/nowhere/Relevé.pdf", "application/pdf" },
        { "SCAN.PDF", "application/pdf" },
        { "photo.HEIC", "image/heif" },
        { "capture.png", "image/png" },
        { "message.eml", "message/rfc822" },
        { "notes.md", "text/markdown" },
        { "tableur.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "archive.zip", "application/zip" },
        // Known to the readers but not to shared-mime-info.
        { "App.swift", "text/x-swift" },
        { "script.zsh", "application/x-shellscript" },
        { "lisez.text", "text/plain" },
        { "Bundle.rtfd", "application/x-rtfd" },
        { "page.webarchive", "application/x-webarchive" },
        // Nothing to type it by.
        { "fichier.xyzzy", "(none)" },
        { "sansextension", "(none)" },
        { "point.", "(none)" },
        { "", "(none)" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(typeOf(row.name), row.type);
    }
}

TEST(ContentTypes, ExtensionsAreTypedAsData)
{
    // Two naming schemes meet here: the reverse-domain identifier must resolve to the same type as
    // the extension.
    EXPECT_EQ(ContentTypes::forExtension("eml"), ContentTypes::withIdentifier("com.apple.mail.email"));
    EXPECT_EQ(ContentTypes::forExtension("docx"), ContentTypes::withIdentifier("org.openxmlformats.wordprocessingml.document"));
    EXPECT_EQ(ContentTypes::forExtension("swift")->identifier, "text/x-swift");
    EXPECT_FALSE(ContentTypes::forExtension(""));
    // A slash cannot be part of an extension, so the text is refused and not searched for "pdf".
    EXPECT_FALSE(ContentTypes::forExtension("a/pdf"));
    EXPECT_FALSE(ContentTypes::withIdentifier("public.nothing"));
}

TEST(ContentTypes, ConformanceFollowsTheHierarchy)
{
    // Conformance runs from the specific to the general. A Swift file is both source code and
    // plain text, but a .txt file is not source code. Containers are classed by their main use:
    // .mp4 is a movie and not audio, while .ogx counts as audio.
    const struct {
        const char* file;
        const char* target;
        bool conforms;
    } cases[] = {
        { "a.pdf", "com.adobe.pdf", true },
        { "a.pdf", "public.data", true },
        { "a.heic", "public.heic", true },
        { "a.jpg", "public.png", false },
        { "a.mp4", "public.movie", true },
        { "a.mp4", "public.mpeg-4", true },
        { "a.mov", "com.apple.quicktime-movie", true },
        { "a.mkv", "public.movie", true },
        { "a.ogv", "public.movie", true },
        { "a.m4a", "public.audio", true },
        { "a.opus", "public.audio", true },
        { "a.ogx", "public.audio", true },
        { "a.mp3", "public.movie", false },
        { "a.mp4", "public.audio", false },
        { "a.txt", "public.plain-text", true },
        { "a.csv", "public.plain-text", true },
        { "a.py", "public.source-code", true },
        { "a.hpp", "public.source-code", true },
        { "a.swift", "public.source-code", true },
        { "a.swift", "public.plain-text", true },
        { "a.txt", "public.source-code", false },
        { "a.png", "public.plain-text", false },
        // An office document is a ZIP archive, never the other way round.
        { "a.xlsx", "public.zip-archive", true },
        { "a.zip", "org.openxmlformats.spreadsheetml.sheet", false },
        { "a.zip", "org.idpf.epub-container", false },
        { "a.zip", "org.openxmlformats.wordprocessingml.document", false },
        { "a.epub", "org.idpf.epub-container", true },
        { "a.key", "com.apple.iwork.keynote.sffkey", true },
        { "a.rtfd", "com.apple.rtfd", true },
        { "a.rtfd", "public.plain-text", false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.file) + " -> " + row.target);
        const auto type = ContentTypes::forFileName(row.file);
        // Fatal, because the next line dereferences the type.
        ASSERT_TRUE(type.has_value());
        // named() adds its own failure when the target is unknown, so an expected false cannot
        // pass unnoticed on a misspelt identifier.
        EXPECT_EQ(ContentTypes::conforms(*type, named(row.target)), row.conforms);
    }
}

TEST(ContentTypes, AbstractTypesConformOnlyToThemselvesAndData)
{
    EXPECT_TRUE(ContentTypes::conforms(ContentTypes::audio(), ContentTypes::audio()));
    EXPECT_TRUE(ContentTypes::conforms(ContentTypes::movie(), ContentTypes::data()));
    EXPECT_FALSE(ContentTypes::conforms(ContentTypes::audio(), ContentTypes::movie()));
    // The reverse direction fails: general data is not a PDF.
    EXPECT_FALSE(ContentTypes::conforms(ContentTypes::data(), named("com.adobe.pdf")));
    // A default ContentType conforms to nothing here, not even to the root type that the movie
    // type reaches above.
    EXPECT_FALSE(ContentTypes::conforms(ContentType {}, ContentTypes::data()));
}

} // namespace
} // namespace lumaro
