/*
 * Checks the steps from recognised text to lines and from classifier results to labels, then
 * recognition as a whole. The first two tests pass in hand-made fragments and observations, so
 * their geometry and confidences are exact and no picture is needed. The fixture tests run the
 * engine on pictures written to a temporary folder, and therefore look for single words instead of
 * whole lines.
 */
#include "extraction/ImageSummarizer.h"
#include "extraction/SummarizerError.h"

#include "support/ExternalTool.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumaro {
namespace {

// Takes the height before the width, the reverse of the box, because the height decides how lines
// form and the width can mostly stay at its default.
RecognizedFragment fragment(const char* text, double x, double y, double height, double width = 0.1)
{
    return { text, { x, y, width, height } };
}

// Two fragments share a line when their vertical centres, y plus half the height, lie less than
// half the smaller height apart; within a line the left edge decides. For the heading, note at y
// 0.64 is centred at 0.66, 0.01 from 0.65, and joins. At y 0.60 it is centred at 0.62, 0.03 away
// and beyond the 0.02 allowed, so it opens a new line.
TEST(ImageSummarizerLines, AssemblesFragmentsIntoReadingOrder)
{
    // Boxes are lower-left based: a larger y lies higher on the image.
    const struct {
        const char* label;
        // Listed in the order the engine would report them, which matters only when both centre
        // and left edge are equal.
        std::vector<RecognizedFragment> fragments;
        // Fragments are joined by one space after their ends are trimmed. Blank ones leave neither
        // a line nor an extra space, while spaces inside a fragment stay, as in "mot  double".
        std::vector<std::string> lines;
    } cases[] = {
        { "right word reported first", { fragment("monde", 0.5, 0.8, 0.1), fragment("Bonjour", 0.1, 0.8, 0.1) }, { "Bonjour monde" } },
        { "top to bottom", { fragment("bas", 0.1, 0.1, 0.05), fragment("haut", 0.1, 0.9, 0.05), fragment("milieu", 0.1, 0.5, 0.05) },
            { "haut", "milieu", "bas" } },
        // Centres 0.85 and 0.80: exactly half the smaller height (0.1) opens a new line.
        { "exactly half a height apart", { fragment("a", 0.1, 0.80, 0.1), fragment("b", 0.2, 0.75, 0.1) }, { "a", "b" } },
        { "just below half a height", { fragment("a", 0.1, 0.80, 0.1), fragment("b", 0.2, 0.7501, 0.1) }, { "a b" } },
        // A heading 0.3 high centred at 0.65; small text 0.04 high joins only within 0.02.
        { "tall heading, small text close", { fragment("TITRE", 0.1, 0.5, 0.3), fragment("note", 0.6, 0.64, 0.04) }, { "TITRE note" } },
        { "tall heading, small text off centre", { fragment("TITRE", 0.1, 0.5, 0.3), fragment("note", 0.6, 0.60, 0.04) }, { "TITRE", "note" } },
        // Neighbours are 0.03 apart, under half a word height (0.05), yet a line ends as soon
        // as a word lies 0.06 below the word that opened it.
        { "slanted line compares with the first word",
            { fragment("un", 0.1, 0.50, 0.1), fragment("deux", 0.2, 0.47, 0.1), fragment("trois", 0.3, 0.44, 0.1),
                fragment("quatre", 0.4, 0.41, 0.1), fragment("cinq", 0.5, 0.38, 0.1) },
            { "un deux", "trois quatre", "cinq" } },
        { "equal centres and left edges keep the engine order",
            { fragment("premier", 0.3, 0.5, 0.1), fragment("second", 0.3, 0.5, 0.1), fragment("gauche", 0.1, 0.5, 0.1) },
            { "gauche premier second" } },
        { "blank fragments", { fragment("   ", 0.1, 0.9, 0.1), fragment(" ", 0.1, 0.5, 0.1), fragment("  mot  double ", 0.3, 0.5, 0.1), fragment(" ", 0.6, 0.5, 0.1) },
            { "mot  double" } },
        { "nothing", {}, {} },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ImageSummarizer::lines(row.fragments), row.lines);
    }
}

TEST(ImageSummarizerLabels, KeepsTheFiveMostConfidentAtOrAboveTheThreshold)
{
    const ImageSummarizer engine({ "fr-FR", "en-US" });
    std::vector<ImageClassifier::Observation> nine;
    for (int index = 0; index < 9; ++index) {
        // Confidences climb from 0.40 for label0 to 0.80 for label8, so the input is in ascending
        // order and has to be sorted. The best five run from label8 down to label4 at 0.60.
        nine.push_back({ "label" + std::to_string(index), 0.4f + 0.05f * static_cast<float>(index) });
    }
    nine.push_back({ "faible", 0.29f });
    const auto labels = engine.labels(nine);
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels.front().identifier, "label8");
    EXPECT_EQ(labels.back().identifier, "label4");

    // A single-precision 0.3 widens to just above 0.3, and that widened value is kept.
    const auto edge = engine.labels({ { "seuil", 0.3f }, { "egal", 0.3f }, { "haut", 0.9f } });
    ASSERT_EQ(edge.size(), 3u);
    EXPECT_EQ(edge[0].identifier, "haut");
    // Equal confidences keep their input order, so the sort has to be stable.
    EXPECT_EQ(edge[1].identifier, "seuil");
    EXPECT_EQ(edge[2].identifier, "egal");
    // Compared with the widened float, about 0.30000001, because the double 0.3 is a different
    // number and would not be equal.
    EXPECT_EQ(edge[1].confidence, static_cast<double>(0.3f));

    // The second argument limits the number of labels. Zero gives none, and a negative limit must
    // do the same instead of turning into a huge unsigned count.
    EXPECT_TRUE(ImageSummarizer({ "fr-FR" }, 0).labels(nine).empty());
    EXPECT_TRUE(ImageSummarizer({ "fr-FR" }, -2).labels(nine).empty());
}

class ImageRecognition : public ::testing::Test {
protected:
    testing::TemporaryFolder folder;
    const ImageSummarizer engine { { "fr-FR", "en-US" } };

    // Draws the lines at the default width of the picture helper and returns the path for direct
    // use in a call.
    std::filesystem::path textImage(const std::string& name, const std::vector<std::string>& lines)
    {
        const auto file = folder / name;
        EXPECT_TRUE(testing::writeTextPicture(file, lines));
        return file;
    }
};

TEST_F(ImageRecognition, RecognisesLinesTopToBottom)
{
    const auto lines = engine.recognizeText(textImage("facture.png", { "Facture numero 2024", "Montant total 150 euros" }));
    // Must stop the test on a wrong count, since the checks below index into the list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Facture"), std::string::npos);
    EXPECT_NE(lines[1].find("Montant"), std::string::npos);
    EXPECT_NE(lines[1].find("euros"), std::string::npos);
}

TEST_F(ImageRecognition, AppliesTheExifOrientation)
{
    // Stored a quarter turn anticlockwise, shown upright by orientation 6.
    const auto upright = textImage("droit.png", { "Attestation employeur" });
    const auto file = folder / "tourne.jpg";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), upright.string(), "-rotate", "-90", file.string() }));
    // Orientation 6 asks for a quarter turn clockwise, which undoes the -90 above. The two belong
    // together: change one alone and the text reaches recognition lying on its side.
    ASSERT_TRUE(testing::addExif(file, { .orientation = 6 }));
    const auto lines = engine.recognizeText(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Attestation"), std::string::npos);
}

TEST_F(ImageRecognition, ABlankPictureHasNoLines)
{
    // A readable picture without text is a success with an empty result, unlike the unreadable
    // file in the next test, which throws.
    const auto file = folder / "blanc.jpg";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "300x200", "xc:white", file.string() }));
    EXPECT_TRUE(engine.recognizeText(file).empty());
}

TEST_F(ImageRecognition, AFileThatIsNoPictureIsUnreadable)
{
    const auto file = folder / "faux.png";
    std::ofstream(file) << "ceci n'est pas une image";
    EXPECT_THROW(static_cast<void>(engine.recognizeText(file)), SummarizerError);
    // EXPECT_THROW checks only the type, so a second call catches the error to compare its value
    // and path. If nothing were thrown here, the check above would normally have failed already.
    try {
        static_cast<void>(engine.recognizeText(file));
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error, SummarizerError::unreadable(file));
    }
    // Classification treats the same file differently: it returns no labels instead of throwing,
    // so a caller cannot tell an unreadable file from one without labels.
    EXPECT_TRUE(engine.classify(file).empty());
}

} // namespace
} // namespace lumaro
