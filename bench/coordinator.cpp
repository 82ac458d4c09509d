// The coordinator's road of a new file at full speed: 1,000 small text files with generic
// names in an automatic watched folder, a zero quiet period and an "autoThreshold" of 0.4
// (fallback titles score at most 0.55; the application's default is 0.6), fallback titles,
// reading through the confined worker, each rename with its two durable saves of the store.
// The jobs are queued as the folder's watcher would queue them. It checks that 1,000 records
// are done and 1,000 files renamed, then prints renames per second beside the in-process
// pipeline's files per second over the same files in the same run, and the peak memory of
// this process. Notifications go nowhere: no bus is reached, so no desktop server's speed
// is measured. The goal is 200 renames per second or more.

#include "common/InProcessRate.h"
#include "common/SampleLetters.h"
#include "files/NamingPipeline.h"
#include "model/AppModel.h"
#include "platform/ContinuousClock.h"
#include "platform/FolderBookmark.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>

#include <qcorotask.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lumaro;
namespace fs = std::filesystem;

constexpr int fileCount = 1000;

std::vector<fs::path> generate(const fs::path& folder)
{
    return bench::writeLetters(folder, "scan%04d.txt", fileCount);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const fs::path root
        = fs::temp_directory_path() / ("lumaro-bench-coordinator-" + std::to_string(::getpid()));

    std::size_t pipelineProposals = 0;
    const double pipelineRate
        = bench::inProcessFilesPerSecond(generate(root / "pipeline"), pipelineProposals);
    if (pipelineProposals != static_cast<std::size_t>(fileCount)) {
        std::fprintf(stderr, "the in-process pipeline proposed %zu names for %d files: the rate is void\n",
            pipelineProposals, fileCount);
        fs::remove_all(root);
        return 1;
    }

    const fs::path watched = root / "Téléchargements";
    const std::vector<fs::path> files = generate(watched);
    Store store(root / "data" / "lumaro.sqlite");
    Notifications notifications(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                    QStringLiteral("lumaro-bench-nowhere")),
        root / "state" / "notifications.json");
    Notifier notifier(notifications);
    AppSettings settings(root / "config" / "lumaro.ini");
    settings.setAutoThreshold(0.4);
    settings.setModelEndpoint("http://127.0.0.1:9/v1"); // nothing listens: fallback titles
    AppModel::Options options;
    options.stabilizer = FileStabilizer { std::chrono::nanoseconds(0), std::chrono::nanoseconds(0),
        std::chrono::seconds(120) };
    AppModel model(store.mainContext(), notifier, std::move(settings), options);
    model.refreshModelStatus();
    QCoro::waitFor(model.modelStatusChecked());

    auto folder = std::make_shared<WatchedFolder>(watched, FolderBookmark::create(watched).encode());
    folder->setAutomatic(true);
    folder->setAddedAt(std::chrono::system_clock::now() - std::chrono::minutes(1));
    store.mainContext().insert(folder);
    store.mainContext().save();
    model.startWorker();

    int finished = 0;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::jobFinished, &loop, [&] {
        if (++finished == fileCount)
            loop.quit();
    });
    const auto start = ContinuousClock::now();
    for (const auto& file : files)
        model.enqueueWatched(file, folder->id());
    loop.exec();
    const double seconds = std::chrono::duration<double>(ContinuousClock::now() - start).count();

    int done = 0;
    for (const auto& record : store.mainContext().fetchRecords("done"))
        done += fs::exists(watched / record->newName()) ? 1 : 0;
    int leftUnrenamed = 0;
    for (const auto& file : files)
        leftUnrenamed += fs::exists(file) ? 1 : 0;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    fs::remove_all(root);

    std::printf("coordinator %d files in %.2f s, %.1f renames/s (goal 200), peak memory %.1f MiB\n",
        fileCount, seconds, fileCount / seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("pipeline    in-process %.1f files/s over the same files (%zu proposals)\n", pipelineRate,
        pipelineProposals);
    std::printf("records done with their file: %d, files renamed: %d\n", done, fileCount - leftUnrenamed);
    if (done != fileCount || leftUnrenamed != 0) {
        std::fprintf(stderr, "the run did not rename every file: the measurement is void\n");
        return 1;
    }
    return 0;
}
