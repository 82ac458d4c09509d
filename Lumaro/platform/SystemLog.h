// Where the application's log lines go: the systemd journal, under the identifier "lumaro"
// with the line's priority, or standard error on a machine without a journal. Both are safe
// to call from any thread; a line is never split between two writers.
#pragma once

#include <string_view>

namespace lumaro::SystemLog {

// syslog's values, which the journal's PRIORITY field takes.
enum class Priority { error = 3, info = 6, debug = 7 };

// One journal entry; false when no journal takes it (no socket, a full or closed journal).
// A hook for tests: with LUMARO_TEST_NO_JOURNAL=1 in the environment (read once), no journal
// takes anything, so a test run never writes into the machine's journal.
[[nodiscard]] bool sendToJournal(Priority priority, std::string_view message);

// One line "lumaro: <level>: <message>", in a single write. Control characters of the
// message are written as \xNN, so a folder or file name holding a line break cannot forge
// a second line.
void writeToStandardError(Priority priority, std::string_view message);

} // namespace lumaro::SystemLog
