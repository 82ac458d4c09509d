#include "extraction/EmailSummarizer.h"

#include "extraction/EmailParsing.h"
#include "extraction/SummarizerError.h"
#include "text/Dates.h"
#include "text/Unicode.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) { }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_); // a failed close loses nothing we read
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

std::optional<std::string> header(const EmailSummarizer::Headers& headers, std::string_view name)
{
    const auto found = headers.find(name);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

} // namespace

const std::vector<std::string>& EmailSummarizer::dateFormats()
{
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

std::string EmailSummarizer::readHead(const std::filesystem::path& url)
{
    // A FIFO or a symlink swapped in after the eligibility test must neither hang nor redirect us.
    FileDescriptor file(::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw SummarizerError::unreadable(url);
    std::string bytes(maxHeadBytes, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw SummarizerError::unreadable(url);
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return decodeHead(bytes);
}

EmailSummarizer::Message EmailSummarizer::readMessage(const std::filesystem::path& url)
{
    const std::string head = readHead(url);
    const auto [block, body] = email_parsing::splitAtEmptyLine(head);
    const Headers headers = parseHeaders(block);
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
    const std::string cleaned = text::trimmed(comment.replaceAll(value, ""));
    for (const auto& pattern : dateFormats()) {
        if (auto date = text::parseDate(cleaned, pattern, "en_US_POSIX"))
            return date;
    }
    return std::nullopt;
}

} // namespace lumaro
