// A coordinator whose job worker runs, ready for the road of new files: a short quiet period
// (the application's 2 s would make every test slow), fallback titles (no model server
// answers), file names in the log, and the worker reading through the real confined reader
// unless the test gives another. Tests write files into a watched folder and hand them to
// the queue as the folder's watcher would.
#pragma once

#include "appsupport/Coordinator.h"
#include "appsupport/ScopedEnvironment.h"
#include "files/ProcessedMarker.h"

#include <QTest>

#include <qcorotask.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace lumaro::testing {

inline FileStabilizer quickStabilizer()
{
    using namespace std::chrono_literals;
    return FileStabilizer { 100ms, 20ms, 10s };
}

// A letter the fallback generator finds a title in.
inline const char* letter
    = "Facture d'électricité\nMadame, Monsieur, veuillez trouver ci-joint votre facture "
      "d'électricité du mois de mars.\nMontant : 84,20 EUR\nFait à Lyon, le 12/03/2026\n";

class Road {
public:
    explicit Road(
        FileStabilizer stabilizer = quickStabilizer(), std::shared_ptr<const Summarizing> reader = nullptr)
        : names_("LUMARO_LOG_PRIVATE", "1")
        , logger_(AppLogger::Output::standardError)
        , coordinator_(AppModel::Options { stabilizer, std::move(reader), &logger_, {} })
    {
        // Nothing listens on the discard port: the model is unavailable, titles are the fallback's.
        model().setModelEndpoint("http://127.0.0.1:9/v1");
        model().refreshModelStatus();
        QCoro::waitFor(model().modelStatusChecked());
        model().startWorker();
    }

    [[nodiscard]] Coordinator& coordinator() { return coordinator_; }
    [[nodiscard]] AppModel& model() { return coordinator_.model(); }
    [[nodiscard]] TestNotificationServer& server() { return coordinator_.server(); }

    std::shared_ptr<WatchedFolder> addFolder(const std::string& name, bool automatic = false)
    {
        return coordinator_.addFolder(name, automatic);
    }

    static std::filesystem::path write(const std::shared_ptr<WatchedFolder>& folder, const std::string& name,
        const std::string& content = letter)
    {
        const std::filesystem::path file = std::filesystem::path(folder->path()) / name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    // Queues the file as its folder's watcher would.
    void report(const std::filesystem::path& file, const std::shared_ptr<WatchedFolder>& folder)
    {
        model().enqueueWatched(file, folder->id());
    }

    // Runs the event loop until every queued job has ended.
    [[nodiscard]] bool waitUntilIdle()
    {
        return QTest::qWaitFor([&] { return model().queuedJobs() == 0 && !model().handlingJob(); }, 120000);
    }

    // Reports the file and waits for its job to end.
    [[nodiscard]] bool handle(const std::filesystem::path& file, const std::shared_ptr<WatchedFolder>& folder)
    {
        report(file, folder);
        return waitUntilIdle();
    }

private:
    ScopedEnvironment names_;
    AppLogger logger_;
    Coordinator coordinator_;
};

} // namespace lumaro::testing
