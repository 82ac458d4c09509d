/*
 * Carries one file from its path to a proposal or a reason for none. propose() reads the content
 * and hands the summary to outcome(), which asks title() for a title, renders it through the
 * template and compares the finished name with the present one. Model titles alone pass through
 * restoringCasing() and appendingPeriod(); fallback titles are just cleaned. Stop requests are
 * tested between the steps and leave as exceptions, so a stopped run yields no outcome.
 */
#include "files/NamingPipeline.h"

#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "files/FileNameParts.h"
#include "naming/DocumentPeriodExtractor.h"
#include "naming/GenericNameDetector.h"
#include "platform/CancellationError.h"
#include "platform/ContinuousClock.h"
#include "text/Dates.h"
#include "text/Join.h"
#include "text/Unicode.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumaro {

namespace {

double seconds(ContinuousClock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

} // namespace

NamingPipeline::NamingPipeline(std::shared_ptr<TitleGenerating> titleGenerator, std::string templatePattern,
    std::string pipelineLocale, NamingPolicy namingPolicy, std::shared_ptr<const Summarizing> reader)
    : summarizer(reader ? std::move(reader)
                        : std::make_shared<const Summarizer>(std::vector<std::string> { "fr-FR", "en-US" }))
    , generator(std::move(titleGenerator))
    , policy(namingPolicy)
    , nameTemplate { std::move(templatePattern) }
    , locale(std::move(pipelineLocale))
{
}

PipelineOutcome NamingPipeline::propose(const std::filesystem::path& url, std::stop_token stop) const
{
    // A lossy name would be what an undo restores; such a file is never analysed.
    if (!text::isValidUtf8(FileNameParts::name(url)))
        throw SummarizerError::unreadable(url);
    throwIfStopped(stop);
    // Taken before the reading, so that a file put at this path meanwhile does not lend its
    // identity to a proposal drawn from the earlier content.
    const auto identity = FileIdentity::of(url);
    const auto t0 = ContinuousClock::now();
    ContentSummary summary = summarizer->summarize(url, stop);
    const auto t1 = ContinuousClock::now();
    // What a reader had gathered when the stop came is no content of the file.
    throwIfStopped(stop);
    return outcome(url, identity, std::move(summary), seconds(t1 - t0), stop);
}

PipelineOutcome NamingPipeline::outcome(const std::filesystem::path& url, std::optional<FileIdentity> identity,
    ContentSummary summary, double summarizeSeconds, std::stop_token stop) const
{
    const auto t1 = ContinuousClock::now();
    TitleChoice choice = title(summary, stop);
    // title() makes no test after the model's step; this one catches a stop that came during the
    // clean-up or the fallback.
    throwIfStopped(stop);
    const auto t2 = ContinuousClock::now();
    if (!choice.title)
        return PipelineOutcome::nothing(PipelineOutcome::noUsableContent, std::move(summary));

    std::string base = render(*choice.title, summary, url);
    // The test needs the whole name with its extension, while the proposal keeps the base alone.
    // Case is ignored: "Facture.pdf" for a file called "facture.pdf" ends as sameName.
    const std::string fileName = policy.fileName(base, FileNameParts::extension(url));
    if (text::equalsIgnoringCase(fileName, FileNameParts::name(url)))
        return PipelineOutcome::nothing(PipelineOutcome::sameName, std::move(summary));

    Proposal proposal;
    proposal.id = Uuid::random();
    proposal.url = url;
    proposal.identity = identity;
    // Scored before the lines below move the title and the summary away.
    proposal.confidence = scorer.score(*choice.title, summary, choice.source);
    proposal.title = std::move(*choice.title);
    proposal.baseName = std::move(base);
    proposal.source = choice.source;
    proposal.summary = std::move(summary);
    proposal.summarizeSeconds = summarizeSeconds;
    proposal.generateSeconds = seconds(t2 - t1);
    proposal.policy = policy;
    return PipelineOutcome::proposal(std::move(proposal));
}

NamingPipeline::TitleChoice NamingPipeline::title(const ContentSummary& summary, std::stop_token stop) const
{
    throwIfStopped(stop);
    if (generator) {
        std::optional<std::string> raw;
        try {
            raw = generator->generateTitle(summary, stop);
        } catch (const CancellationError&) {
            throw; // a stopped job is no failure of the model
        } catch (const std::exception&) {
            // Unavailable, late, busy or empty-handed: all mean the fallback.
        }
        // A failure the stop caused (a transfer cut short) is no reason for the fallback,
        // and an answer that came with the stop is not wanted any more.
        throwIfStopped(stop);
        if (raw) {
            // Casing comes first, so the period text keeps the locale's own spelling. An answer
            // that cleans to nothing goes on to the fallback, as a failed call does.
            if (auto clean = policy.cleanTitle(*raw))
                return { appendingPeriod(restoringCasing(*clean, summary), summary), ConfidenceScorer::Source::model };
        }
    }
    const auto made = fallback.makeTitle(summary);
    if (!made)
        return { std::nullopt, ConfidenceScorer::Source::fallback };
    return { policy.cleanTitle(*made), ConfidenceScorer::Source::fallback };
}

std::string NamingPipeline::restoringCasing(std::string_view title, const ContentSummary& summary) const
{
    // Written forms per lower-case form, compared in composed form.
    std::unordered_map<std::string, std::map<std::string, int>> forms;
    for (const auto& word : GenericNameDetector::words(text::nfc(summary.text()))) {
        ++forms[text::lowercased(word)][word];
    }
    std::unordered_set<std::string> months;
    for (const auto& name : text::monthNames(locale))
        months.insert(text::nfc(text::lowercased(name)));

    std::vector<std::string> words = text::splitAtSpaces(title);
    // The first word keeps the spelling it came with, so a one-word title comes back unchanged.
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string& word = words[i];
        const std::string lower = text::nfc(text::lowercased(word));
        // A word already in lower case stays so, and month names keep the title's spelling; the
        // others are looked up.
        if (lower == text::nfc(word) || months.contains(lower))
            continue;
        const auto counted = forms.find(lower);
        if (counted == forms.end())
            continue;
        const std::string* best = nullptr;
        int bestCount = 0;
        // The map is ordered by bytes of composed UTF-8, which is scalar order: the first of
        // equal counts is the one that sorts first.
        for (const auto& [form, count] : counted->second) {
            // The lower-case form never competes: with "facture" five times and "Facture" once,
            // "FACTURE" becomes "Facture". If the text has no other form, the word stays as it is.
            if (form == lower)
                continue;
            // Strictly greater, so a tie keeps the earlier form: "EDF" and "Edf" at two each give
            // "EDF", as "D" sorts before "d".
            if (count > bestCount) {
                best = &form;
                bestCount = count;
            }
        }
        if (best)
            word = *best;
    }
    return text::joined(words, " ");
}

std::string NamingPipeline::appendingPeriod(std::string_view title, const ContentSummary& summary) const
{
    if (!summary.period)
        return std::string(title);
    const auto& period = *summary.period;
    std::unordered_set<std::string> monthWords;
    for (const auto& [name, number] : ConfidenceScorer::monthNumbers()) {
        if (number == period.month)
            monthWords.insert(name);
    }
    // Words are compared whole and folded. The month alone decides: a title that names it without
    // a year, or with another one, gets nothing added.
    for (const auto& word : text::splitAtSpaces(title)) {
        if (monthWords.contains(text::folded(word)))
            return std::string(title);
    }

    const std::string periodText = DocumentPeriodExtractor::localizedDescription(period, locale);
    const auto periodLength = static_cast<long>(text::characterCount(periodText));
    // The 1 is the joining space. Were the limit 60 and the period text 9 characters long, 50
    // would remain for the title. Clamping at 0 before the cast keeps a period longer than the
    // limit from becoming a huge unsigned room.
    const auto room = static_cast<std::size_t>(std::max(0L, policy.maxTitleLength - periodLength - 1));
    const std::string kept = text::trimmed(shortenedAtWord(std::string(title), room));
    return kept.empty() ? periodText : kept + " " + periodText;
}

// Works from the proposal's summary and path, so the content is not read again. The typed title
// gets the same clean-up and template as a proposed one, but is neither recased from the text nor
// given a period.
std::optional<std::string> NamingPipeline::baseName(std::string_view editedTitle, const Proposal& proposal) const
{
    auto clean = policy.cleanTitle(editedTitle);
    if (!clean)
        return std::nullopt;
    return render(std::move(*clean), proposal.summary, proposal.url);
}

std::string NamingPipeline::render(std::string title, const ContentSummary& summary,
    const std::filesystem::path& url) const
{
    NameTemplate::Context context;
    context.title = std::move(title);
    context.date = summary.date;
    context.kind = summary.kind;
    context.originalBaseName = FileNameParts::baseName(url);
    context.locale = locale;
    return nameTemplate.render(context);
}

} // namespace lumaro
