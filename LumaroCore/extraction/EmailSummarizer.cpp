/*
 * Turns the start of an e-mail file into a summary with sender and date lines, body lines, a title
 * from the subject, a date and a period. Control runs from summarize() through readMessage() to
 * readHead(), which reads a bounded number of bytes from one open file. readMessage() splits that
 * text into headers and body, decodes the headers it needs and passes all of them to bodyLines()
 * with the body. The overloads taking only a path open the file and hand over to the others.
 */
#include "extraction/EmailSummarizer.h"

#include "extraction/CleanDocumentTitle.h"
#include "extraction/EmailParsing.h"
#include "extraction/OpenedFile.h"
#include "extraction/SummarizerError.h"
#include "naming/DocumentPeriodExtractor.h"
#include "platform/CancellationError.h"
#include "platform/ContentTypes.h"
#include "platform/FileDates.h"
#include "platform/ReadOnlyFile.h"
#include "text/Dates.h"
#include "text/Join.h"
#include "text/Unicode.h"

namespace lumaro {

const std::vector<std::string>& EmailSummarizer::dateFormats()
{
    // parseDate() tries these in order and keeps the first that fits. Four take a numeric offset,
    // with or without weekday and seconds, and the last two a zone name such as GMT.
    static const std::vector<std::string> formats {
        "EEE, d MMM yyyy HH:mm:ss Z",
        "d MMM yyyy HH:mm:ss Z",
        "EEE, d MMM yyyy HH:mm Z",
        "d MMM yyyy HH:mm Z",
        "EEE, d MMM yyyy HH:mm:ss zzz",
        "d MMM yyyy HH:mm:ss zzz",
    };
    return formats;
}

const std::vector<ContentType>& EmailSummarizer::supportedTypes()
{
    static const std::vector<ContentType> types = [] {
        std::vector<ContentType> found;
        // Elements of a braced list are const, so each is copied into type and the copy is moved
        // from.
        for (auto type :
            { ContentTypes::withIdentifier("com.apple.mail.email"), ContentTypes::forExtension("eml") }) {
            if (type)
                found.push_back(std::move(*type));
        }
        return found;
    }();
    return types;
}

ContentSummary EmailSummarizer::summarize(const std::filesystem::path& url, std::stop_token stop) const
{
    throwIfStopped(stop);
    return summarize(url, openedFile(url), std::move(stop));
}

ContentSummary EmailSummarizer::summarize(const std::filesystem::path& url, const ReadOnlyFile& file,
    std::stop_token stop) const
{
    throwIfStopped(stop);
    Message message = readMessage(url, file);
    throwIfStopped(stop);
    ContentSummary summary;
    summary.kind = ContentSummary::Kind::email;
    if (message.from)
        summary.lines.push_back("De : " + *message.from);
    // Shown as the header gives it, even when parseDate() could not read it and the summary's date
    // falls back on the file's.
    if (message.dateHeader)
        summary.lines.push_back("Date : " + *message.dateHeader);
    // The period comes from the body alone: the sender and date lines would lend it the
    // date the message was sent.
    const std::string bodyText = text::joined(message.body, "\n");
    summary.lines.insert(summary.lines.end(), message.body.begin(), message.body.end());
    summary.documentTitle = cleanDocumentTitle(message.subject);
    summary.date = message.date ? message.date : FileDates::date(file);
    summary.period = DocumentPeriodExtractor::detect(bodyText, true);
    summary.formatName = "E-mail";
    return summary;
}

std::string EmailSummarizer::readHead(const std::filesystem::path& url)
{
    // Opened once, refusing links, pipes and folders, so a file swapped in after the
    // eligibility test can neither redirect nor block the read.
    return readHead(url, openedFile(url));
}

std::string EmailSummarizer::readHead(const std::filesystem::path& url, const ReadOnlyFile& file)
{
    // A longer message is cut at maxHeadBytes without an error; only a failed read throws.
    const auto bytes = file.read(0, maxHeadBytes);
    if (!bytes)
        throw SummarizerError::unreadable(url);
    return decodeHead(*bytes);
}

EmailSummarizer::Message EmailSummarizer::readMessage(const std::filesystem::path& url)
{
    return readMessage(url, openedFile(url));
}

EmailSummarizer::Message EmailSummarizer::readMessage(const std::filesystem::path& url, const ReadOnlyFile& file)
{
    const std::string head = readHead(url, file);
    // Both parts are views into head, so head must stay alive and unchanged until bodyLines() has
    // run. Without an empty line, body is empty.
    const auto [block, body] = email_parsing::splitAtEmptyLine(head);
    const Headers headers = parseHeaders(block);
    using email_parsing::header;
    Message message;
    message.dateHeader = header(headers, "date");
    if (const auto subject = header(headers, "subject"))
        message.subject = decodeEncodedWords(*subject);
    if (const auto from = header(headers, "from"))
        message.from = displayName(*from);
    if (message.dateHeader)
        message.date = parseDate(*message.dateHeader);
    message.body = bodyLines(headers, body);
    return message;
}

std::optional<std::chrono::system_clock::time_point> EmailSummarizer::parseDate(std::string_view value)
{
    // "(CET)" and similar comments carry nothing the offset does not already say.
    static const text::Regex comment(R"(\([^)]*\))", email_parsing::regexOptions());
    // A value ending in "+0100 (CET)" now ends in "+0100", as the patterns expect. The fixed
    // locale below reads English month names whatever the user's language.
    const std::string cleaned = text::trimmed(comment.replaceAll(value, ""));
    for (const auto& pattern : dateFormats()) {
        if (auto date = text::parseDate(cleaned, pattern, "en_US_POSIX"))
            return date;
    }
    return std::nullopt;
}

} // namespace lumaro
