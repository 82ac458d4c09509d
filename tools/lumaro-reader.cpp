// lumaro-reader: the confined reading worker. It reads one request per line on its standard
// input, {"id":N,"path":"..."}, and answers each with exactly one line on its standard
// output, the file's content summary or the summariser's error (see extraction/ReaderProtocol.h).
// Its engines stay warm from one request to the next; the end of its input ends it.
//
// Confinement is set before the first request is read and cannot be skipped: when it fails,
// the worker says why on standard error and exits with status 3 without reading anything.
// Answers go to a private copy of the original output, and descriptor 1 is pointed at standard
// error, so that a library that prints cannot corrupt the protocol.

#include "extraction/ReaderProtocol.h"
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "platform/OwnedDescriptor.h"
#include "platform/ReaderConfinement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace {

using namespace lumaro;

// Longer request lines are skipped whole: no real path comes near it.
constexpr std::size_t maxRequestBytes = 1024 * 1024;

// The protocol's descriptors, moved out of the way of libraries: requests come from a copy
// of the original input (0 then reads /dev/null) and answers go to a copy of the original
// output (1 then writes to standard error).
struct Streams {
    OwnedDescriptor requests;
    OwnedDescriptor answers;
};

std::optional<Streams> takeStreams()
{
    Streams streams { OwnedDescriptor(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)),
        OwnedDescriptor(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)) };
    const OwnedDescriptor nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!streams.requests.valid() || !streams.answers.valid() || !nothing.valid()
        || ::dup2(nothing.get(), STDIN_FILENO) < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return std::nullopt;
    return streams;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::variant<ContentSummary, SummarizerError> read(const Summarizer& summarizer, const std::string& path)
{
    try {
        ReaderConfinement::allowCpuForOneFile();
        return summarizer.summarize(path);
    } catch (const SummarizerError& error) {
        return error;
    } catch (const std::exception& error) {
        // A reader's unexpected failure still costs only this file.
        std::cerr << "lumaro-reader: " << error.what() << std::endl;
        return SummarizerError::unreadable(path);
    }
}

// The answer for one line, or nothing for a line without a usable id.
std::optional<std::string> answer(const Summarizer& summarizer, std::string_view line)
{
    const auto request = reader::parseRequest(line);
    if (!request)
        return std::nullopt;
    if (!request->path)
        return reader::answerLine({ request->id, SummarizerError::unreadable({}) });
    return reader::answerLine({ request->id, read(summarizer, *request->path) });
}

// Serves until the end of the requests; false when the answers can no longer be written.
bool serve(const Summarizer& summarizer, const Streams& streams)
{
    std::string pending;
    bool skipping = false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(streams.requests.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            const std::string_view line(pending.data() + start, end - start);
            start = end + 1;
            if (std::exchange(skipping, false))
                continue;
            if (const auto text = answer(summarizer, line); text && !writeAll(streams.answers.get(), *text + "\n"))
                return false;
        }
        pending.erase(0, start);
        if (pending.size() > maxRequestBytes) {
            pending.clear();
            skipping = true;
        }
    }
}

} // namespace

int main()
{
    const auto streams = takeStreams();
    if (!streams) {
        std::cerr << "lumaro-reader: cannot set up its streams" << std::endl;
        return 3;
    }
    try {
        ReaderConfinement::apply();
    } catch (const std::exception& error) {
        std::cerr << "lumaro-reader: not confined, reading nothing: " << error.what() << std::endl;
        return 3;
    }
    // The router's default configuration, built once so its engines stay warm.
    const Summarizer summarizer({ "fr-FR", "en-US" });
    return serve(summarizer, *streams) ? 0 : 1;
}
