// The cost of the history's growth on the interface thread: a store of 1,000 then 10,000 done
// records, opened again as at start, with the coordinator and its live queries and the
// history window open (offscreen). It times the opening of the store, one save (one record's
// field changed), one commit of a real file (its two saves), both with no row selected and
// with every row selected, and a search keystroke, with no row and with every row selected;
// each time runs until the event loop is free again. Each figure is the median and the worst
// of several runs. It checks that each timed step did its work: the store opened and answered,
// the field reached the disk, the commit renamed its file and the table shows its row, the
// selection still holds every row it held, the search shows the rows it should.

#include "common/SeededHistory.h"
#include "model/AppModel.h"
#include "model/FolderAccess.h"
#include "model/LastError.h"
#include "model/RenameJournal.h"
#include "model/StoreAccess.h"
#include "platform/ContinuousClock.h"
#include "platform/FolderBookmark.h"
#include "store/LiveQuery.h"
#include "store/Store.h"
#include "ui/HistoryTableModel.h"
#include "ui/HistoryWindow.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDBusConnection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace lumaro;
using bench::numbered;
namespace fs = std::filesystem;

// N done records, in one save, as an earlier run would have left them.
void seed(const fs::path& file, const fs::path& folder, int count)
{
    fs::create_directories(folder);
    Store store(file);
    bench::seedHistory(store.mainContext(), folder, count);
}

struct Figures {
    double median = 0;
    double worst = 0;
};

// Milliseconds of each run of `step`, up to the end of what it left for the event loop.
Figures timed(int runs, const std::function<void(int)>& step)
{
    std::vector<double> spent;
    for (int run = 0; run < runs; ++run) {
        const auto start = ContinuousClock::now();
        step(run);
        QCoreApplication::processEvents();
        spent.push_back(std::chrono::duration<double, std::milli>(ContinuousClock::now() - start).count());
    }
    std::sort(spent.begin(), spent.end());
    return { spent[spent.size() / 2], spent.back() };
}

class Bench {
public:
    // Over the store that seed() made under root.
    Bench(const fs::path& root, int count)
        : root_(root)
        , count_(count)
        , folder_(root / "Téléchargements")
    {
        store_ = std::make_unique<Store>(storeFile());
        notifications_ = std::make_unique<Notifications>(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("lumaro-bench-nowhere")),
            root / "state" / "notifications.json");
        notifier_ = std::make_unique<Notifier>(*notifications_);
        model_ = std::make_unique<AppModel>(
            store_->mainContext(), *notifier_, AppSettings(root / "config" / "lumaro.ini"));
        // The commit part of the coordinator, on the same store, as the accepted proposal's road takes it.
        storeAccess_ = std::make_unique<StoreAccess>(store_->mainContext(), appLogger(), lastError_);
        folderAccess_ = std::make_unique<FolderAccess>(*storeAccess_);
        journal_ = std::make_unique<RenameJournal>(*storeAccess_, *folderAccess_, lastError_);
        window_ = std::make_unique<ui::HistoryWindow>(*model_, model_->records());
        window_->show();
        QCoreApplication::processEvents();
        table_ = window_->findChild<QTableView*>(QStringLiteral("historyTable"));
        search_ = window_->findChild<QLineEdit*>(QStringLiteral("historySearch"));
    }

    [[nodiscard]] bool shows(int rows) const { return table_->model()->rowCount() == rows; }

    // One record's confidence changed and saved; checked on the disk through a second connection.
    Figures save(int runs)
    {
        bool stored = true;
        const auto figures = timed(runs, [&](int run) {
            const auto record = model_->records().records()[static_cast<std::size_t>(count_ / 2)];
            record->setConfidence(run % 2 == 0 ? 0.5 : 0.6);
            store_->mainContext().save();
            stored = stored && storedConfidence(*record) == record->confidence();
        });
        return stored ? figures : Figures { -1, -1 };
    }

    // A real file committed as an accepted proposal: the pending save, the rename, the done save.
    Figures commit(int runs)
    {
        bool committed = true;
        const auto figures = timed(runs, [&](int) {
            const int number = commits_++;
            Proposal made;
            made.id = Uuid::random();
            made.url = folder_ / numbered("nouveau%05d.pdf", number);
            std::ofstream(made.url) << "contenu " << number;
            made.identity = FileIdentity::of(made.url);
            made.baseName = numbered("Nouvelle facture %05d", number);
            made.title = made.baseName;
            made.confidence = 0.7;
            const auto outcome = journal_->commitRename(made, made.baseName, false);
            committed = committed && outcome.kind == RenameJournal::CommitOutcome::Kind::committed
                && fs::exists(folder_ / (made.baseName + ".pdf")) && shows(count_ + commits_);
        });
        return committed ? figures : Figures { -1, -1 };
    }

    void selectAll() { table_->selectAll(); }
    [[nodiscard]] int selectedRows() const { return static_cast<int>(table_->selectionModel()->selectedRows().size()); }

    // Typing "1" then erasing it, in turn: the rows shown are the names holding a 1, then all.
    Figures search(int runs)
    {
        bool right = true;
        const auto figures = timed(runs, [&](int run) {
            const bool typing = run % 2 == 0;
            search_->setText(typing ? QStringLiteral("1") : QString());
            right = right && shows(typing ? namesWithAOne() : count_ + commits_);
        });
        return right ? figures : Figures { -1, -1 };
    }

    [[nodiscard]] static fs::path storeFile(const fs::path& root) { return root / "data" / "lumaro.sqlite"; }

private:
    [[nodiscard]] fs::path storeFile() const { return storeFile(root_); }

    [[nodiscard]] double storedConfidence(const RenameRecord& record) const
    {
        SQLite::Database peer(storeFile().string(), SQLite::OPEN_READONLY);
        SQLite::Statement row(peer, "SELECT confidence FROM RenameRecord WHERE rowid = ?");
        row.bind(1, *record.rowID());
        return row.executeStep() ? row.getColumn(0).getDouble() : -1;
    }

    [[nodiscard]] int namesWithAOne() const
    {
        int found = 0;
        for (int i = 0; i < count_; ++i)
            found += numbered("%05d", i).find('1') != std::string::npos ? 1 : 0;
        for (int i = 0; i < commits_; ++i)
            found += numbered("%05d", i).find('1') != std::string::npos ? 1 : 0;
        return found;
    }

    fs::path root_;
    int count_;
    fs::path folder_;
    int commits_ = 0;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<AppModel> model_;
    LastError lastError_;
    std::unique_ptr<StoreAccess> storeAccess_;
    std::unique_ptr<FolderAccess> folderAccess_;
    std::unique_ptr<RenameJournal> journal_;
    std::unique_ptr<ui::HistoryWindow> window_;
    QTableView* table_ = nullptr;
    QLineEdit* search_ = nullptr;
};

bool report(int count, const char* operation, const Figures& figures)
{
    if (figures.median < 0) {
        std::fprintf(stderr, "%d records, %s: the step did not do its work, the figure is void\n", count, operation);
        return false;
    }
    std::printf("%6d records  %-34s median %8.2f ms  worst %8.2f ms\n", count, operation, figures.median, figures.worst);
    return true;
}

// The store opened again, as at each start, up to its first lookup.
Figures open(const fs::path& file, int runs)
{
    bool opened = true;
    const auto figures = timed(runs, [&](int) {
        Store again(file);
        opened = opened && again.mainContext().fetchRecordsWithID(Uuid::random()).empty();
    });
    return opened ? figures : Figures { -1, -1 };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const fs::path root = fs::temp_directory_path() / ("lumaro-bench-store-" + std::to_string(::getpid()));
    // Runs with every row selected are few: before the history kept its selection through
    // ranged changes, one of them took seconds at 10,000 rows.
    const int runs = 15;
    const int selectedRuns = 4;
    bool valid = true;
    for (const int count : { 1000, 10000 }) {
        const fs::path ground = root / std::to_string(count);
        seed(Bench::storeFile(ground), ground / "Téléchargements", count);
        valid = report(count, "opening the store", open(Bench::storeFile(ground), runs)) && valid;
        Bench bench(ground, count);
        valid = bench.shows(count) && valid;
        valid = report(count, "one save", bench.save(runs)) && valid;
        valid = report(count, "one commit (two saves)", bench.commit(runs)) && valid;
        valid = report(count, "search keystroke", bench.search(selectedRuns)) && valid;
        bench.selectAll();
        const int selected = bench.selectedRows();
        valid = report(count, "one save, every row selected", bench.save(selectedRuns)) && valid;
        valid = report(count, "one commit, every row selected", bench.commit(selectedRuns)) && valid;
        if (bench.selectedRows() != selected) {
            std::fprintf(stderr, "%d records: the selection went from %d to %d rows\n", count, selected,
                bench.selectedRows());
            valid = false;
        }
        valid = report(count, "search keystroke, every row selected", bench.search(selectedRuns)) && valid;
    }
    fs::remove_all(root);
    if (!valid) {
        std::fprintf(stderr, "a measurement is void\n");
        return 1;
    }
    return 0;
}
