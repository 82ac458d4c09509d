// The interface thread's responsiveness and the process's memory in the operations users
// meet, at 1,000 and 10,000 records and batch items side by side: the application as it runs
// (store, coordinator, job worker, confined reading worker, the menu, history and batch
// windows offscreen), on a session bus of its own with a notification server of our own, in a
// home folder of its own. For each operation it prints the longest stall of the interface
// thread (the longest time between two turns of its event loop), the peak growth of the
// resident memory and what the operation was checked to have done; then the table of both
// sizes against the goals. An operation whose check does not hold voids its figures and the
// exit status.
//
//   bench_responsiveness [--sizes 1000,10000] [--limit SECONDS] [--abandon SECONDS]
// --limit: how long an operation may run before it is counted late and helped to finish
// (300 s: renaming 10,000 files, each with two durable saves, takes minutes); --abandon: a single stall that
// ends the run (600 s).

#include "appsupport/PrivateBus.h"
#include "appsupport/TestNotificationServer.h"
#include "responsiveness/Ground.h"
#include "responsiveness/Measurement.h"
#include "responsiveness/Report.h"
#include "responsiveness/Scenario.h"
#include "responsiveness/StallMonitor.h"
#include "support/IsolatedHome.h"

#include <QApplication>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Settings {
    std::vector<int> sizes { 1000, 10000 };
    std::chrono::seconds limit { 300 };
    std::chrono::seconds abandon { 600 };
};

std::vector<int> numbers(const std::string& list)
{
    std::vector<int> parsed;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        if (const int number = std::atoi(item.c_str()); number > 0)
            parsed.push_back(number);
    return parsed;
}

// The application's log and Qt's warnings go to a file while the figures are printed, and
// standard error comes back with the log's end when the run fails.
class LogCapture {
public:
    explicit LogCapture(const std::filesystem::path& file)
        : file_(file)
        , terminal_(::dup(STDERR_FILENO))
    {
        const int log = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0) {
            ::dup2(log, STDERR_FILENO);
            ::close(log);
        }
    }

    void showTail(std::size_t lines)
    {
        std::fflush(stderr);
        ::dup2(terminal_, STDERR_FILENO);
        std::ifstream log(file_);
        std::deque<std::string> last;
        for (std::string line; std::getline(log, line);) {
            last.push_back(line);
            if (last.size() > lines)
                last.pop_front();
        }
        std::fprintf(stderr, "the end of the application's log:\n");
        for (const auto& line : last)
            std::fprintf(stderr, "  %s\n", line.c_str());
    }

private:
    std::filesystem::path file_;
    int terminal_;
};

bool parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sizes")
            settings.sizes = numbers(argv[i + 1]);
        else if (option == "--limit")
            settings.limit = std::chrono::seconds(std::atoi(argv[i + 1]));
        else if (option == "--abandon")
            settings.abandon = std::chrono::seconds(std::atoi(argv[i + 1]));
        else
            return false;
    }
    return argc % 2 == 1 && !settings.sizes.empty();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace lumaro;
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(
            stderr, "usage: %s [--sizes 1000,10000] [--limit SECONDS] [--abandon SECONDS]\n", argv[0]);
        return 2;
    }
    // As the application shows itself to a French user, with nothing of the machine's: no
    // display, no session bus, no home.
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ::setenv("LANGUAGE", "fr", 1);
    std::setlocale(LC_ALL, "");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    const testing::IsolatedHome home;
    LogCapture log(home.path() / "lumaro.log");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication application(argc, argv);
    try {
        testing::PrivateBus bus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        testing::TestNotificationServer server(bus);
        bench::StallMonitor monitor(settings.abandon);
        bench::Meter meter(monitor, settings.limit);
        bench::Report report;
        std::printf("writing %d watched folders of %d letters\n", bench::Ground::watchedFolders,
            bench::Ground::lettersPerFolder);
        std::fflush(stdout);
        const bench::Ground ground(home.path() / "bench");
        for (const int count : settings.sizes) {
            ground.prepare(count);
            bench::Scenario scenario(
                ground, count, bus.connection(QStringLiteral("lumaro-%1").arg(count)), server, meter, report);
            scenario.run();
        }
        report.printSummary();
        if (!report.allWorked()) {
            log.showTail(40);
            std::fprintf(stderr, "an operation did not do its work: its figures are void\n");
            return 1;
        }
    } catch (const std::exception& error) {
        log.showTail(40);
        std::fprintf(stderr, "the benchmark could not run: %s\n", error.what());
        return 1;
    }
    return 0;
}
