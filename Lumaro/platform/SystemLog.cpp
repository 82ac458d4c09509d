#include "platform/SystemLog.h"

#include <systemd/sd-journal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lumaro::SystemLog {

namespace {

std::string_view levelName(Priority priority)
{
    switch (priority) {
    case Priority::error:
        return "error";
    case Priority::info:
        return "info";
    case Priority::debug:
        return "debug";
    }
    return "info";
}

constexpr const char* journalSocket = "/run/systemd/journal/socket";

// The tests' environment keeps their lines out of the machine's journal.
bool journalRefusedForTests()
{
    static const bool refused = [] {
        const char* value = std::getenv("LUMARO_TEST_NO_JOURNAL");
        return value && std::string_view(value) == "1";
    }();
    return refused;
}

iovec field(const std::string& text) { return { const_cast<char*>(text.data()), text.size() }; }

} // namespace

bool sendToJournal(Priority priority, std::string_view message)
{
    // The library reports success when the journal's socket is missing (it drops the entry
    // on purpose), so a machine without a journal is recognised here, before sending.
    struct stat socket {};
    if (journalRefusedForTests() || ::stat(journalSocket, &socket) != 0 || !S_ISSOCK(socket.st_mode)) {
        return false;
    }
    // The vector form takes the message as bytes: no format string, and line breaks are
    // carried in the journal's binary-safe encoding.
    const std::string text = "MESSAGE=" + std::string(message);
    const std::string level = "PRIORITY=" + std::to_string(static_cast<int>(priority));
    const std::string identifier = "SYSLOG_IDENTIFIER=lumaro";
    const std::array<iovec, 3> fields { field(text), field(level), field(identifier) };
    return sd_journal_sendv(fields.data(), static_cast<int>(fields.size())) >= 0;
}

void writeToStandardError(Priority priority, std::string_view message)
{
    std::string line = "lumaro: ";
    line += levelName(priority);
    line += ": ";
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            std::array<char, 5> escaped {};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
            line += escaped.data();
        } else {
            line += c;
        }
    }
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const auto written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // nowhere left to report it
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace lumaro::SystemLog
