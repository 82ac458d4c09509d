// A batch over the existing files of one folder: 10,000 small text files with generic names,
// one in twenty already marked "renamed" by an earlier run, and a few subfolders. It times the
// start (listing, natural sort, eligibility and marker reads of every entry, off the interface
// thread) and the analysis of the candidates through the job queue and the confined reading
// worker, with fallback titles, and prints the analysis rate beside the in-process pipeline's
// rate over the same candidates in the same run, with the peak memory of this process. It checks
// that the sorting counted what was generated and that every candidate became an item. Then it
// opens the batch window (offscreen) over those items and times what a person does there
// (batch/WindowFigures.h), renaming 2,000 of them.

#include "batch/WindowFigures.h"
#include "common/InProcessRate.h"
#include "common/SampleLetters.h"
#include "files/NamingPipeline.h"
#include "files/ProcessedMarker.h"
#include "model/AppModel.h"
#include "platform/ContinuousClock.h"
#include "platform/FolderBookmark.h"
#include "store/Store.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>

#include <qcorotask.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumaro;
namespace fs = std::filesystem;

constexpr int markedEvery = 20;
constexpr int subfolderCount = 5;

// The candidates, in the order they were written.
std::vector<fs::path> generate(const fs::path& folder, int fileCount)
{
    fs::create_directories(folder);
    for (int i = 0; i < subfolderCount; ++i)
        fs::create_directory(folder / ("Dossier " + std::to_string(i)));
    std::vector<fs::path> candidates;
    for (int i = 0; i < fileCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "scan%05d.txt", i);
        const fs::path file = folder / name;
        std::ofstream(file, std::ios::binary) << bench::sampleLetter(i);
        if (i % markedEvery == 0)
            ProcessedMarker::write(
                file, ProcessedMarker::State::renamed, name, std::chrono::system_clock::now());
        else
            candidates.push_back(file);
    }
    return candidates;
}

double secondsSince(ContinuousClock::time_point start)
{
    return std::chrono::duration<double>(ContinuousClock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // bench_batch [files [renamed]]: 10,000 files and 2,000 of them renamed unless given.
    const int fileCount = argc > 1 ? std::max(markedEvery, std::atoi(argv[1])) : 10000;
    const auto renamedCount = static_cast<std::size_t>(argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000);
    const fs::path root = fs::temp_directory_path() / ("lumaro-bench-batch-" + std::to_string(::getpid()));
    const fs::path folderPath = root / "Téléchargements";
    const std::vector<fs::path> candidates = generate(folderPath, fileCount);

    std::size_t pipelineProposals = 0;
    const double pipelineRate = bench::inProcessFilesPerSecond(candidates, pipelineProposals);
    if (pipelineProposals != candidates.size()) {
        std::fprintf(stderr, "the in-process pipeline proposed %zu names for %zu files: the rate is void\n",
            pipelineProposals, candidates.size());
        fs::remove_all(root);
        return 1;
    }

    Store store(root / "data" / "lumaro.sqlite");
    Notifications notifications(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                    QStringLiteral("lumaro-bench-nowhere")),
        root / "state" / "notifications.json");
    Notifier notifier(notifications);
    AppSettings settings(root / "config" / "lumaro.ini");
    settings.setModelEndpoint("http://127.0.0.1:9/v1"); // nothing listens: fallback titles
    AppModel model(store.mainContext(), notifier, std::move(settings));
    model.refreshModelStatus();
    QCoro::waitFor(model.modelStatusChecked());
    auto folder = std::make_shared<WatchedFolder>(folderPath, FolderBookmark::create(folderPath).encode());
    store.mainContext().insert(folder);
    store.mainContext().save();
    model.startWorker();

    const auto start = ContinuousClock::now();
    model.analyseExisting(folder->id());
    // The listing runs off the interface thread; the batch shows once it is sorted.
    while (model.listingBatch())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double sortingSeconds = secondsSince(start);
    const std::shared_ptr<Batch> batch = model.batch();
    if (!batch) {
        std::fprintf(stderr, "no batch was made: the measurement is void\n");
        return 1;
    }
    const auto analysisStart = ContinuousClock::now();
    QEventLoop loop;
    QObject::connect(batch.get(), &Batch::analysedChanged, &loop, [&] {
        if (!batch->isAnalysing())
            loop.quit();
    });
    if (batch->isAnalysing())
        loop.exec();
    const double analysisSeconds = secondsSince(analysisStart);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);

    const auto candidateCount = static_cast<std::int64_t>(candidates.size());
    const bool sorted = batch->total() == candidateCount && batch->alreadyDone() == fileCount / markedEvery
        && batch->subfolders() == subfolderCount;
    const bool analysed = batch->items().size() == candidates.size() && batch->noTitle() == 0
        && !batch->items().empty() && batch->items().front().proposal.url == candidates.front();
    std::printf("batch   list and classify %d entries in %.1f ms\n", fileCount + subfolderCount,
        sortingSeconds * 1000);
    std::printf("batch   analysis of %zu candidates through the worker in %.2f s, %.1f files/s\n",
        candidates.size(), analysisSeconds, static_cast<double>(candidates.size()) / analysisSeconds);
    std::printf("pipeline in-process %.1f files/s over the same candidates (%zu proposals)\n", pipelineRate,
        pipelineProposals);
    std::printf("peak memory %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("counted: %lld queued, %lld already done, %lld subfolders; items %zu, without title %lld\n",
        static_cast<long long>(batch->total()), static_cast<long long>(batch->alreadyDone()),
        static_cast<long long>(batch->subfolders()), batch->items().size(),
        static_cast<long long>(batch->noTitle()));
    if (!sorted || !analysed) {
        std::fprintf(
            stderr, "the batch did not sort or analyse what was generated: the measurement is void\n");
        fs::remove_all(root);
        return 1;
    }

    bool windowValid = true;
    for (const bench::WindowFigure& figure : bench::measureBatchWindow(model, batch, renamedCount)) {
        std::printf("window  %zu items, %s: %.1f ms, longest stall %.1f ms, %+.1f MiB%s\n",
            batch->items().size(), figure.operation.c_str(), figure.milliseconds,
            figure.longestStallMilliseconds, figure.mebibytes,
            figure.valid ? "" : " (did not do its work: void)");
        windowValid = windowValid && figure.valid;
    }
    model.closeBatch();
    fs::remove_all(root);
    return windowValid ? 0 : 1;
}
