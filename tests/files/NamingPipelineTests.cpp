/*
 * Checks how a content summary becomes a file name: a generator's raw title is cleaned, recased
 * after the document's own spelling and extended with its period, then rendered through a name
 * pattern into a proposal. A generator that fails or answers nothing usable leads to a fallback
 * title taken from the summary, while a stopped job ends in CancellationError. The tests enter at
 * different depths: restoringCasing and appendingPeriod for single steps, title for the choice of
 * a title, outcome for a summary already made, and propose for a file on disk.
 */
#include "extraction/SummarizerError.h"
#include "files/NamingPipeline.h"
#include "platform/CancellationError.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"
#include "text/Dates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace lumaro {
namespace {

using Source = ConfidenceScorer::Source;

// Small real generators: one answering a fixed raw title, one that always fails.
struct FixedTitle : TitleGenerating {
    explicit FixedTitle(std::string raw) : raw(std::move(raw)) { }
    std::string generateTitle(const ContentSummary&, std::stop_token) override
    {
        // Counted so that a test can prove the generator was asked once, or not at all.
        ++calls;
        return raw;
    }
    std::string raw;
    std::atomic<int> calls { 0 };
};

// Throws a copy of the stored error on every call. The template keeps the exact type, so catch
// clauses see NameGenerationError or std::runtime_error and not a common base.
template <typename Error>
struct Failing : TitleGenerating {
    explicit Failing(Error error) : error(std::move(error)) { }
    std::string generateTitle(const ContentSummary&, std::stop_token) override { throw error; }
    Error error;
};

// A generator during whose work the job is stopped: it asks the stop, then ends as a
// transfer cut short would (its error), or as one that still got its answer.
struct StoppedMeanwhile : TitleGenerating {
    // Copies of a std::stop_source share one stop state, so a stop requested on this member is
    // seen by the token the test took from its own copy.
    StoppedMeanwhile(std::stop_source job, std::function<std::string()> end) : job(std::move(job)), end(std::move(end)) { }
    std::string generateTitle(const ContentSummary&, std::stop_token) override
    {
        // The stop comes before end(), so the token is already stopped whether end() throws or
        // returns a title.
        job.request_stop();
        return end();
    }
    std::stop_source job;
    std::function<std::string()> end;
};

// Without arguments this gives a French pipeline with no generator, which therefore takes the
// fallback title. The 60 is the title length limit that the period test counts with.
NamingPipeline pipeline(std::shared_ptr<TitleGenerating> generator = nullptr,
    std::string pattern = std::string(NameTemplate::defaultPattern), std::string locale = "fr_FR")
{
    return NamingPipeline(std::move(generator), std::move(pattern), std::move(locale), NamingPolicy { 60, 255 });
}

} // namespace

// GoogleTest finds this by argument-dependent lookup in lumaro, the namespace around TitleChoice.
// Lookup would not reach into the unnamed namespace, which is why that one is closed before this
// function and opened again after it.
void PrintTo(const NamingPipeline::TitleChoice& choice, std::ostream* out)
{
    *out << (choice.title ? *choice.title : "(no title)") << " / " << rawValue(choice.source);
}

namespace {

ContentSummary payslip()
{
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::pdf;
    // The first line is what the fallback picks, and it differs from the payslip wording of the
    // second, so a test can tell a fallback title from a model's.
    summary.lines = { "Relevé de compte", "Bulletin de salaire du mois", "Montant net 2 345,00" };
    summary.period = DocumentPeriodExtractor::Period { 10, 2026 };
    summary.date = text::makeDate(2026, 10, 15, "", 12);
    return summary;
}

// The label before the colon, the guillemets and the second line of the raw answer are dropped,
// the first letter becomes a capital, and the summary's period adds "octobre 2026".
TEST(NamingPipeline, ModelTitleIsCleanedCasedAndDated)
{
    auto generator = std::make_shared<FixedTitle>("Titre : « bulletin de salaire AG »\nautre ligne");
    ContentSummary summary = payslip();
    // The text now spells the word "AG" three times and "Ag" once, so the more frequent "AG" must
    // survive the casing step.
    summary.lines.push_back("Réunion de l'AG, AG et AG, Ag");
    const auto choice = pipeline(generator).title(summary);
    EXPECT_EQ(choice, (NamingPipeline::TitleChoice { "Bulletin de salaire AG octobre 2026", Source::model }));
    EXPECT_EQ(generator->calls, 1);
}

TEST(NamingPipeline, AnyGeneratorFailureGivesTheBareFallbackTitle)
{
    // Covers the ways to end without a model title: the generator's own errors, an unrelated
    // standard exception, an answer with nothing usable in it, and no generator at all.
    const std::shared_ptr<TitleGenerating> generators[] = {
        std::make_shared<Failing<NameGenerationError>>(NameGenerationError::busy()),
        std::make_shared<Failing<NameGenerationError>>(NameGenerationError::timeout()),
        std::make_shared<Failing<NameGenerationError>>(NameGenerationError::modelUnavailable("Modèle indisponible.")),
        std::make_shared<Failing<std::runtime_error>>(std::runtime_error("serveur")),
        std::make_shared<FixedTitle>(" « ! » "), // fewer than two letters once cleaned
        nullptr,
    };
    ContentSummary summary = payslip();
    summary.lines.push_back("RELEVÉ RELEVÉ COMPTE");
    for (std::size_t i = 0; i < std::size(generators); ++i) {
        SCOPED_TRACE(i);
        // Neither casing nor the period is applied to a fallback title.
        EXPECT_EQ(pipeline(generators[i]).title(summary),
            (NamingPipeline::TitleChoice { "Relevé de compte", Source::fallback }));
    }
}

// Each generator stops the job and then ends differently. Outside a stopped job a timeout would
// give the fallback title and an answer would be accepted; here both must give way to
// CancellationError, from title as well as from outcome.
TEST(NamingPipeline, AStopIsNoGeneratorFailureAndGivesNoFallback)
{
    using End = std::function<std::string()>;
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        { "cancelled", [] () -> std::string { throw CancellationError(); } },
        { "cut short", [] () -> std::string { throw NameGenerationError::timeout(); } },
        { "answered", [] { return std::string("Bulletin de salaire"); } },
    };
    const testing::TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source job;
        const auto p = pipeline(std::make_shared<StoppedMeanwhile>(job, c.end));
        EXPECT_THROW((void)p.title(payslip(), job.get_token()), CancellationError);
        // A stop cannot be withdrawn, so the second call needs a fresh source. With the first one
        // it would be stopped before the generator was asked, and the case would no longer test a
        // stop during the work.
        std::stop_source again;
        EXPECT_THROW((void)pipeline(std::make_shared<StoppedMeanwhile>(again, c.end))
                         .outcome(folder / "scan.pdf", std::nullopt, payslip(), 0, again.get_token()),
            CancellationError);
    }

    // Stopped before it starts: neither the model nor the fallback is asked.
    std::stop_source stopped;
    stopped.request_stop();
    auto generator = std::make_shared<FixedTitle>("Bulletin de salaire");
    EXPECT_THROW((void)pipeline(generator).title(payslip(), stopped.get_token()), CancellationError);
    EXPECT_THROW((void)pipeline().title(payslip(), stopped.get_token()), CancellationError);
    // Still zero after the stopped call above, so the token is checked before the generator is
    // asked and not merely after it.
    EXPECT_EQ(generator->calls, 0);
}

TEST(NamingPipeline, AStoppedProposalEndsWithCancellation)
{
    const testing::TemporaryFolder folder;
    const auto notes = folder / "Document1.txt";
    // The file exists and its text would yield a title, as ProposeReadsThroughTheSummariser shows
    // with the same content, so the exception can be put down to the stop.
    testing::writeFile(notes, "Compte rendu du conseil\nPrésents : tous\n");
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW((void)pipeline().propose(notes, stopped.get_token()), CancellationError);
}

// Each title word is looked up in the text without regard to case and takes the most frequent
// spelling found there. In the first case "AG" occurs three times against one "Ag", so "Ag"
// becomes "AG", whereas "Rendu" keeps its capital although the text has it in lower case.
TEST(NamingPipeline, CasingFollowsTheFilesOwnSpelling)
{
    const auto p = pipeline();
    struct Case {
        const char* title;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "Compte Rendu Ag", "AG AG rendu Ag AG", "Compte Rendu AG" },
        { "Rapport Pdf", "un Pdf et un PDF", "Rapport PDF" }, // tie: upper case sorts first
        { "Lettre de Paris", "LETTRE DE PARIS", "Lettre de PARIS" }, // lower-case words and the first stay
        { "Avis Octobre", "OCTOBRE OCTOBRE", "Avis Octobre" }, // the locale's month names stay
        { "Note Inconnue", "rien à voir", "Note Inconnue" },
        { "Rapport   Nasa", "NASA", "Rapport NASA" }, // runs of spaces become one
        { "Café Ete", "ÉTÉ ETE ETE", "Café ETE" }, // accents are part of the form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ContentSummary summary;
        summary.lines = { c.text };
        EXPECT_EQ(p.restoringCasing(c.title, summary), c.expected);
    }
}

// The period is written as month and year in the pipeline's locale and joined to the title by a
// space. The title gives way when both do not fit in the limit.
TEST(NamingPipeline, PeriodIsAppendedWithinTheTitleLength)
{
    ContentSummary summary;
    summary.period = DocumentPeriodExtractor::Period { 10, 2026 };
    const auto p = pipeline();
    EXPECT_EQ(p.appendingPeriod("Bulletin de salaire", summary), "Bulletin de salaire octobre 2026");
    // A title that already names the period's month gets nothing added, whatever the case of the
    // month and even without a year. The next line shows that the English month name counts too
    // under a French locale.
    EXPECT_EQ(p.appendingPeriod("Bulletin de salaire Octobre", summary), "Bulletin de salaire Octobre");
    EXPECT_EQ(p.appendingPeriod("Bulletin October", summary), "Bulletin October");
    // Another month does not count as the period, so the title ends up with both.
    EXPECT_EQ(p.appendingPeriod("Bulletin Novembre 2026", summary), "Bulletin Novembre 2026 octobre 2026");
    EXPECT_EQ(pipeline(nullptr, "{title}", "en_US").appendingPeriod("Payslip", summary), "Payslip October 2026");
    summary.period.reset();
    EXPECT_EQ(p.appendingPeriod("Bulletin de salaire", summary), "Bulletin de salaire");

    // "septembre 2026" has 14 characters: room 45, then a cut at the last space at 22 or later.
    summary.period = DocumentPeriodExtractor::Period { 9, 2026 };
    // The room is 60 - 14 - 1 = 45, the 1 being the joining space. The first 45 characters end
    // inside "d'administration"; the last space before that follows 37 characters, which is past
    // 22, so the cut falls after "conseil".
    const std::string title = "Compte rendu de la réunion du conseil d'administration"; // 54 characters
    EXPECT_EQ(p.appendingPeriod(title, summary), "Compte rendu de la réunion du conseil septembre 2026");
    // The first 45 characters hold no space, so the word itself is cut there, and 45 + 1 + 14
    // fills the limit of 60 exactly.
    EXPECT_EQ(p.appendingPeriod("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz abc", summary),
        "Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs septembre 2026");

    NamingPipeline tight = pipeline();
    // The 14 characters of the period exceed this limit, so no room is left for the title. The
    // period then stands alone and is not itself shortened.
    tight.policy.maxTitleLength = 12;
    EXPECT_EQ(tight.appendingPeriod("Bulletin", summary), "septembre 2026");
}

TEST(NamingPipeline, OutcomesWithoutProposal)
{
    const testing::TemporaryFolder folder;
    ContentSummary empty;
    // A line holding just a date gives no fallback title, and the generator's "!!" has no letters,
    // so both sources come up empty. The outcome still hands the summary back with its reason.
    empty.lines = { "12/10/2026" };
    const auto none = pipeline(std::make_shared<FixedTitle>("!!")).outcome(folder / "scan.pdf", std::nullopt, empty, 0);
    EXPECT_EQ(none, PipelineOutcome::nothing("Aucun contenu exploitable", empty));

    ContentSummary summary;
    summary.lines = { "Bulletin de salaire" };
    summary.date = text::makeDate(2026, 10, 15, "", 12);
    // The rendered name is "2026-10-15 Bulletin de salaire.pdf". Names that differ from it only in
    // the case of the extension or of the title count as identical and give no proposal.
    for (const char* name : { "2026-10-15 Bulletin de salaire.PDF", "2026-10-15 BULLETIN de salaire.pdf",
             "2026-10-15 Bulletin de salaire.pdf" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pipeline().outcome(folder / name, std::nullopt, summary, 0),
            PipelineOutcome::nothing("Nom identique", summary));
    }
    // Canonically equivalent names are the same name.
    summary.lines = { "Relev\u00E9 bancaire" };
    // The summary has é as one code point and the file name has e followed by a combining accent,
    // so a plain byte comparison would see two different names.
    EXPECT_EQ(pipeline().outcome(folder / "2026-10-15 Releve\u0301 bancaire.pdf", std::nullopt, summary, 0),
        PipelineOutcome::nothing("Nom identique", summary));
    // An accent is a difference.
    const auto accent = pipeline().outcome(folder / "2026-10-15 Releve bancaire.pdf", std::nullopt, summary, 0);
    // Ends the test here if there is no proposal, since the next line dereferences the result.
    ASSERT_TRUE(accent.asProposal());
    EXPECT_EQ(accent.asProposal()->fileName(), "2026-10-15 Relevé bancaire.pdf");
}

TEST(NamingPipeline, ProposalCarriesTitleNameScoreAndTimings)
{
    const testing::TemporaryFolder folder;
    const auto file = folder / "IMG_0042.pdf";
    testing::writeFile(file, "%PDF");
    const auto identity = FileIdentity::of(file);
    ContentSummary summary = payslip();
    summary.lines.push_back("Société Exemple SARL, bulletin de salaire octobre");

    const auto made = pipeline(std::make_shared<FixedTitle>("Bulletin de salaire Exemple")).outcome(file, identity, summary, 0.25);
    ASSERT_TRUE(made.asProposal());
    const Proposal& proposal = *made.asProposal();
    EXPECT_EQ(proposal.url, file);
    EXPECT_EQ(proposal.identity, identity);
    EXPECT_EQ(proposal.title, "Bulletin de salaire Exemple octobre 2026");
    EXPECT_EQ(proposal.baseName, "2026-10-15 Bulletin de salaire Exemple octobre 2026");
    EXPECT_EQ(proposal.fileName(), "2026-10-15 Bulletin de salaire Exemple octobre 2026.pdf");
    EXPECT_EQ(proposal.source, Source::model);
    // The score is taken on the final title, with the period already appended, and not on the
    // generator's raw answer.
    EXPECT_EQ(proposal.confidence, ConfidenceScorer {}.score(proposal.title, summary, Source::model));
    EXPECT_GT(proposal.confidence, 0.55);
    EXPECT_EQ(proposal.summary, summary);
    // The time spent on the summary is passed in by the caller and carried over unchanged, while
    // the generation time is measured, so just its lower bound can be checked.
    EXPECT_EQ(proposal.summarizeSeconds, 0.25);
    EXPECT_GE(proposal.generateSeconds, 0);
    EXPECT_EQ(proposal.policy, (NamingPolicy { 60, 255 }));

    const auto again = pipeline(std::make_shared<FixedTitle>("Bulletin de salaire Exemple")).outcome(file, identity, summary, 0.25);
    // The same input gives a new id each time, so an id identifies one proposal and not a file or
    // a name.
    EXPECT_NE(again.asProposal()->id, proposal.id);
}

// The first pattern is valid and shows that a custom one is honoured. The others have an unknown
// field, a refused date format and an unclosed brace; each is replaced as a whole by the default,
// date then title, with no partial rendering.
TEST(NamingPipeline, InvalidTemplatesRenderTheDefaultPattern)
{
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::email;
    summary.lines = { "Invitation au séminaire" };
    summary.date = text::makeDate(2026, 3, 2, "", 12);
    struct Case {
        const char* pattern;
        const char* baseName;
    };
    const Case cases[] = {
        { "{kind} - {title}", "E-mail - Invitation au séminaire" },
        { "{titre} {date}", "2026-03-02 Invitation au séminaire" },
        { "{date:yyyy}", "2026-03-02 Invitation au séminaire" },
        { "{title", "2026-03-02 Invitation au séminaire" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Nothing exists at this path: outcome works from the summary and takes just the name and
        // extension from the path.
        const auto made = pipeline(nullptr, c.pattern).outcome("/nulle/part/courriel.eml", std::nullopt, summary, 0);
        ASSERT_TRUE(made.asProposal());
        EXPECT_EQ(made.asProposal()->baseName, c.baseName);
    }
}

// baseName takes a title typed by hand and renders it with the date, kind and file name held by
// the proposal. It returns nothing when fewer than two letters remain after cleaning.
TEST(NamingPipeline, EditedTitleIsCleanedAndRenderedWithTheProposalsOwnValues)
{
    Proposal proposal;
    proposal.url = "/nulle/part/IMG_0001.jpg";
    proposal.summary.kind = ContentSummary::Kind::photo;
    proposal.summary.date = text::makeDate(2025, 7, 14, "", 12);
    proposal.summary.period = DocumentPeriodExtractor::Period { 7, 2025 };
    proposal.summary.lines = { "FÊTE NATIONALE" };
    const auto p = pipeline(nullptr, "{date:yyyy-MM-dd} {kind} {title} ({original})");
    // Outer and doubled spaces go, the first letter is raised and the straight apostrophe becomes
    // a typographic one. The period of July 2025 is not appended to an edited title.
    EXPECT_EQ(p.baseName("  feu d'artifice  fête ", proposal), "2025-07-14 Photo Feu d’artifice fête (IMG_0001)");
    for (const char* unusable : { "   ", "?!", "x", "« . »" }) {
        SCOPED_TRACE(unusable);
        EXPECT_EQ(p.baseName(unusable, proposal), std::nullopt);
    }
}

TEST(NamingPipeline, ProposeReadsThroughTheSummariser)
{
    const testing::TemporaryFolder folder;
    const auto notes = folder / "Document1.txt";
    testing::writeFile(notes, "Compte rendu du conseil\nPrésents : tous\n");
    // With "{title}" alone the expected name does not depend on any date.
    const auto made = pipeline(nullptr, "{title}").propose(notes);
    ASSERT_TRUE(made.asProposal());
    EXPECT_EQ(made.asProposal()->fileName(), "Compte rendu du conseil.txt");
    EXPECT_EQ(made.asProposal()->identity, FileIdentity::of(notes));
    EXPECT_EQ(made.asProposal()->summary.kind, ContentSummary::Kind::document);
    EXPECT_GE(made.asProposal()->summarizeSeconds, 0);

    // The new name differs from the proposed one just in case, so a second pass over the renamed
    // file must find nothing to do.
    std::filesystem::rename(notes, folder / "compte rendu du conseil.TXT");
    EXPECT_EQ(pipeline(nullptr, "{title}").propose(folder / "compte rendu du conseil.TXT").asNothing()->reason,
        "Nom identique");

    const auto archive = folder / "archive.zip";
    testing::ZipWriter {}.add("a.txt", "bonjour").write(archive);
    try {
        // Errors from reading the file leave propose as exceptions, unlike generator errors, which
        // are absorbed into a fallback title.
        static_cast<void>(pipeline().propose(archive));
        ADD_FAILURE() << "no error";
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error, SummarizerError::unsupportedType("application/zip"));
    }

    // A name that is not UTF-8 is never analysed, whatever its type.
    const auto latin1 = folder / "relev\xE9.txt";
    // The type and the content are both acceptable here, which leaves the lone byte E9 in the name
    // as the cause of the refusal.
    testing::writeFile(latin1, "Relevé de compte");
    try {
        static_cast<void>(pipeline().propose(latin1));
        ADD_FAILURE() << "no error";
    } catch (const SummarizerError& error) {
        EXPECT_EQ(error, SummarizerError::unreadable(latin1));
    }
}

} // namespace
} // namespace lumaro
