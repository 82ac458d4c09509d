/*
 * Pins the text that AppLogger writes to standard error, with file names hidden and with them
 * shown. A shared table pairs logger calls with the two lines expected, and `written` runs one
 * call under a chosen LUMARO_LOG_PRIVATE and returns what was captured. Two tests walk that table.
 * The others cover near misses of the variable's value, control characters in names, the number
 * format and the fallback when there is no journal. Whole strings are compared, so a change of
 * wording, level or final newline fails here.
 */
#include "model/AppLogger.h"

#include "appsupport/ScopedEnvironment.h"
#include "appsupport/StandardErrorCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumaro {
namespace {

using testing::ScopedEnvironment;
using testing::StandardErrorCapture;

// What one logger call writes to standard error, the logger made under this value of
// LUMARO_LOG_PRIVATE.
std::string written(const std::optional<std::string>& privateLogging, const std::function<void(const AppLogger&)>& call)
{
    // The variable is set before the logger is made and stays set until after the call, so the
    // result is the same whether the logger reads it at construction or while writing. With
    // nullopt the variable is absent, which is not the same as an empty value.
    const ScopedEnvironment variable("LUMARO_LOG_PRIVATE", privateLogging);
    const AppLogger logger(AppLogger::Output::standardError);
    // The capture starts once the logger exists, so the returned text holds only what is written
    // from here on.
    StandardErrorCapture capture;
    call(logger);
    return capture.text();
}

// One logger call with its complete output in both modes, final newline included. The two strings
// are equal when the call has nothing to mask, as for `storeFailed` or `modelStatus`.
struct Line {
    const char* label;
    // The logger is a parameter because `written` makes a new one for each call, under the
    // environment being tested.
    std::function<void(const AppLogger&)> call;
    std::string hidden; // file names kept private
    std::string shown;  // with LUMARO_LOG_PRIVATE=1
};

// The table is built on first use and lives until the program ends, so returning a reference is
// sound. The lambdas capture nothing, so no state passes from one test to the next. A new logger
// call needs a row here to be checked in both modes.
const std::vector<Line>& everyLine()
{
    using Rejection = FileEligibility::Rejection;
    using Source = ConfidenceScorer::Source;
    // Masking goes by argument, not by line. `pipelineFailed` hides the file name but keeps the
    // reason, giving "pipeline <private>: Fichier illisible". `watching` shows its folder in both
    // modes, while `jobFailed` hides its whole text, which in this row contains a path.
    static const std::vector<Line> lines {
        { "watching", [](const AppLogger& l) { l.watching("/home/léa/Téléchargements"); },
            "lumaro: info: surveillance de /home/léa/Téléchargements\n",
            "lumaro: info: surveillance de /home/léa/Téléchargements\n" },
        { "store", [](const AppLogger& l) { l.storeFailed("database is locked"); },
            "lumaro: error: Base de données : database is locked\n",
            "lumaro: error: Base de données : database is locked\n" },
        { "ignored", [](const AppLogger& l) { l.ignored(Rejection::notGeneric, "Facture EDF.pdf"); },
            "lumaro: debug: ignoré (notGeneric) : <private>\n",
            "lumaro: debug: ignoré (notGeneric) : Facture EDF.pdf\n" },
        { "processing", [](const AppLogger& l) { l.processing("IMG_0042.jpg"); },
            "lumaro: info: traitement : <private>\n",
            "lumaro: info: traitement : IMG_0042.jpg\n" },
        { "no proposal", [](const AppLogger& l) { l.noProposal("scan.pdf"); },
            "lumaro: info: aucune proposition : <private>\n",
            "lumaro: info: aucune proposition : scan.pdf\n" },
        { "proposal", [](const AppLogger& l) { l.proposal(Source::model, 0.85, "2024-03-01 Facture EDF.pdf"); },
            "lumaro: info: proposition model conf 0.850000 : <private>\n",
            "lumaro: info: proposition model conf 0.850000 : 2024-03-01 Facture EDF.pdf\n" },
        { "fallback proposal", [](const AppLogger& l) { l.proposal(Source::fallback, 0.55, "Note.txt"); },
            "lumaro: info: proposition fallback conf 0.550000 : <private>\n",
            "lumaro: info: proposition fallback conf 0.550000 : Note.txt\n" },
        { "pipeline", [](const AppLogger& l) { l.pipelineFailed("scan.pdf", "Fichier illisible"); },
            "lumaro: error: pipeline <private>: Fichier illisible\n",
            "lumaro: error: pipeline scan.pdf: Fichier illisible\n" },
        { "analysing", [](const AppLogger& l) { l.analysing("doc1.docx"); },
            "lumaro: info: analyse : <private>\n",
            "lumaro: info: analyse : doc1.docx\n" },
        { "analysis without proposal", [](const AppLogger& l) { l.analysisWithoutProposal("doc1.docx"); },
            "lumaro: info: analyse sans proposition : <private>\n",
            "lumaro: info: analyse sans proposition : doc1.docx\n" },
        { "existing proposal", [](const AppLogger& l) { l.existingProposal(1, "Contrat de bail.docx"); },
            "lumaro: info: proposition existante conf 1.000000 : <private>\n",
            "lumaro: info: proposition existante conf 1.000000 : Contrat de bail.docx\n" },
        { "analysis", [](const AppLogger& l) { l.analysisFailed("doc1.docx", "Type non pris en charge"); },
            "lumaro: error: analyse <private>: Type non pris en charge\n",
            "lumaro: error: analyse doc1.docx: Type non pris en charge\n" },
        { "authorized", [](const AppLogger& l) { l.notificationsAuthorized(true); },
            "lumaro: info: notifications autorisées : true\n",
            "lumaro: info: notifications autorisées : true\n" },
        { "not authorized", [](const AppLogger& l) { l.notificationsAuthorized(false); },
            "lumaro: info: notifications autorisées : false\n",
            "lumaro: info: notifications autorisées : false\n" },
        { "notifications", [](const AppLogger& l) { l.notificationsFailed("no server"); },
            "lumaro: error: notifications: no server\n",
            "lumaro: error: notifications: no server\n" },
        { "model available", [](const AppLogger& l) { l.modelStatus(true, ""); },
            "lumaro: info: modèle local disponible\n", "lumaro: info: modèle local disponible\n" },
        { "model unavailable",
            [](const AppLogger& l) { l.modelStatus(false, "Le modèle est en cours de chargement."); },
            "lumaro: info: modèle local indisponible : Le modèle est en cours de chargement.\n",
            "lumaro: info: modèle local indisponible : Le modèle est en cours de chargement.\n" },
        { "job", [](const AppLogger& l) { l.jobFailed("filesystem error: /home/léa/scan.pdf"); },
            "lumaro: error: tâche interrompue : <private>\n",
            "lumaro: error: tâche interrompue : filesystem error: /home/léa/scan.pdf\n" },
    };
    return lines;
}

TEST(AppLogger, EveryLineKeepsFileNamesPrivateByDefault)
{
    // Passing nullopt removes the variable, so the default is tested even when the shell running
    // the tests exports it.
    for (const auto& line : everyLine()) {
        SCOPED_TRACE(line.label);
        EXPECT_EQ(written(std::nullopt, line.call), line.hidden);
    }
}

TEST(AppLogger, EveryLineShowsFileNamesWhenPrivateLoggingIsOn)
{
    // Rows whose two strings are equal also count here: they check that the switch leaves lines
    // without a masked part unchanged.
    for (const auto& line : everyLine()) {
        SCOPED_TRACE(line.label);
        EXPECT_EQ(written("1", line.call), line.shown);
    }
}

TEST(AppLogger, OnlyTheValueOneTurnsPrivateLoggingOn)
{
    // Each value would pass a looser test than equality with "1": " 1" if blanks were trimmed,
    // "11" if only the first character were compared, "true" and "yes" if words were accepted, "0"
    // and "" if being set were enough.
    for (const char* value : { "", "0", "true", "yes", " 1", "11" }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(written(value, [](const AppLogger& l) { l.processing("IMG_0042.jpg"); }),
            "lumaro: info: traitement : <private>\n");
    }
}

TEST(AppLogger, LineBreaksInNamesCannotForgeALine)
{
    // Each control byte becomes a backslash, an x and two uppercase hex digits: newline gives
    // \x0A, carriage return \x0D, delete \x7F. The only real newline left is the logger's own at
    // the end.
    EXPECT_EQ(written("1", [](const AppLogger& l) { l.processing("a\nlumaro: error: forged\r\x7F"); }),
        "lumaro: info: traitement : a\\x0Alumaro: error: forged\\x0D\\x7F\n");
    // Escaping is needed in the default mode too, because `watching` writes its path unmasked
    // there.
    EXPECT_EQ(written(std::nullopt, [](const AppLogger& l) { l.watching("/tmp/x\ny"); }),
        "lumaro: info: surveillance de /tmp/x\\x0Ay\n");
}

TEST(AppLogger, ConfidenceIsWrittenInTheCLocaleWithSixDecimals)
{
    struct Case {
        double confidence;
        const char* text;
    };
    // The last row shows rounding: 0.1234567 has a 7 as its seventh decimal, so the sixth goes
    // from 6 to 7. The others show padding with zeros. The type is spelled out on each element
    // because a loop over a braced list cannot deduce it from inner braces.
    for (const auto& c : { Case { 0, "0.000000" }, Case { 0.6, "0.600000" }, Case { 0.07, "0.070000" },
             Case { 1, "1.000000" }, Case { 0.1234567, "0.123457" } }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppLogger::confidenceText(c.confidence), c.text);
    }
}

// The tests' environment refuses the journal (LUMARO_TEST_NO_JOURNAL), as a machine without
// one does, so this holds on every machine and no test line ever reaches a real journal.
TEST(AppLogger, WithoutAJournalLinesGoToStandardError)
{
    const ScopedEnvironment variable("LUMARO_LOG_PRIVATE", std::nullopt);
    const AppLogger logger(AppLogger::Output::journal);
    StandardErrorCapture capture;
    logger.storeFailed("disk I/O error");
    // The line has the same form as the table's "store" row, so the fallback changes where a line
    // goes and not what it says.
    EXPECT_EQ(capture.text(), "lumaro: error: Base de données : disk I/O error\n");
}

} // namespace
} // namespace lumaro
