/*
 * Checks how requested locales map to engine languages, and how recognition reports an empty
 * image, a stop request and an expired time limit.
 */
#include "platform/CancellationError.h"
#include "platform/TextRecognitionError.h"
#include "platform/TextRecognizer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace lumaro {
namespace {

Bitmap whitePage(int width, int height)
{
    Bitmap page;
    page.width = width;
    page.height = height;
    // Widening before the multiplication keeps the byte count from overflowing int; a 200 by 100
    // page takes 20000 times the channel count.
    page.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Bitmap::channels, 0xff);
    return page;
}

TEST(TextRecognizer, LocalesBecomeInstalledEngineLanguages)
{
    EXPECT_EQ(TextRecognizer::engineLanguages({ "fr-FR", "en-US" }), (std::vector<std::string> { "fra", "eng" }));
    // Both English locales give a single eng, and the unknown xx-YY is dropped.
    EXPECT_EQ(TextRecognizer::engineLanguages({ "en_GB", "en-US", "xx-YY" }), (std::vector<std::string> { "eng" }));
}

TEST(TextRecognizer, RefusesEmptyImagesAndHonoursStopAndDeadline)
{
    // Turns a thrown TextRecognitionError into its case and a normal return into nullopt; any
    // other exception escapes and fails the test.
    const auto failure = [](auto&& call) -> std::optional<TextRecognitionError::Case> {
        try {
            static_cast<void>(call());
        } catch (const TextRecognitionError& error) {
            return error.errorCase();
        }
        return std::nullopt;
    };
    EXPECT_EQ(failure([] { return TextRecognizer::recognize(Bitmap {}, { "fr-FR" }); }),
        TextRecognitionError::Case::invalidImage);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(static_cast<void>(TextRecognizer::recognize(whitePage(200, 100), { "fr-FR" }, stopped.get_token())),
        CancellationError);
    // A zero limit has expired from the outset, so the outcome does not depend on machine speed;
    // the default token never requests a stop.
    EXPECT_EQ(failure([] { return TextRecognizer::recognize(whitePage(200, 100), { "fr-FR" }, {}, std::chrono::nanoseconds(0)); }),
        TextRecognitionError::Case::timedOut);
    // The engine stays usable after a failed call.
    EXPECT_TRUE(TextRecognizer::recognize(whitePage(200, 100), { "fr-FR" }).empty());
}

} // namespace
} // namespace lumaro
