/*
 * Drives a batch window through five timed steps: opening, unticking all rows, ticking by
 * threshold, typing in a title and renaming. Each step runs inside a timer that also records
 * event-loop gaps and memory growth, then is judged by the state it left in the batch, the view or
 * the disk. The steps share one batch and must keep their order, since each starts from the
 * selection or title left before it. The last one renames files on disk.
 */
#include "batch/WindowFigures.h"

#include "model/AppModel.h"
#include "model/Batch.h"
#include "platform/ContinuousClock.h"
#include "ui/BatchWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumaro::bench {
namespace {

    // Reads the kernel's figure in kB: the six characters of "VmRSS:" are cut, and stod skips the
    // blanks and stops before the unit, so "VmRSS:   20480 kB" gives 20.0.
    double residentMebibytes()
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stod(line.substr(6)) / 1024.0;
        }
        return 0;
    }

    double millisecondsSince(ContinuousClock::time_point start)
    {
        return std::chrono::duration<double, std::milli>(ContinuousClock::now() - start).count();
    }

    // Runs what the operation left queued, then draws the whole window as a person would see it.
    void settle(QWidget& window)
    {
        // Posted events go first, so that layout and model updates are in place before the
        // drawing. repaint() draws at once, which keeps the painting inside the span being timed.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        window.repaint();
    }

    // Times an operation to its end, with the longest pause between two turns of the event loop
    // (a timer that would fire at every turn notes the gaps).
    WindowFigure timed(const char* operation, const std::function<void()>& run)
    {
        WindowFigure figure;
        figure.operation = operation;
        QTimer turns;
        turns.setInterval(0);
        auto last = ContinuousClock::now();
        QObject::connect(&turns, &QTimer::timeout, [&] {
            figure.longestStallMilliseconds
                = std::max(figure.longestStallMilliseconds, millisecondsSince(last));
            last = ContinuousClock::now();
        });
        const double memory = residentMebibytes();
        const auto start = ContinuousClock::now();
        // Set again after the memory reading, so that the first gap counts from the start of the
        // operation.
        last = start;
        turns.start();
        run();
        // The stretch after the last tick counts too: with ticks at 3, 10 and 12 ms and an end at
        // 40, the longest stall is 28. An operation that never lets the loop turn is one whole
        // stall.
        figure.longestStallMilliseconds = std::max(figure.longestStallMilliseconds, millisecondsSince(last));
        figure.milliseconds = millisecondsSince(start);
        figure.mebibytes = residentMebibytes() - memory;
        return figure;
    }

    QAbstractItemView* itemsView(QWidget& window)
    {
        return window.findChild<QAbstractItemView*>(QStringLiteral("itemsScroll"));
    }

} // namespace

std::vector<WindowFigure> measureBatchWindow(
    AppModel& model, const std::shared_ptr<Batch>& batch, std::size_t renamed)
{
    std::vector<WindowFigure> figures;
    const std::size_t count = batch->items().size();
    // Asking for 2,000 of 500 items renames 500; the range checked at the end relies on this
    // bound.
    renamed = std::min(renamed, count);
    // Every item ticked, so that clearing them has every row to change.
    std::vector<BatchItem> ticked = batch->items();
    for (auto& item : ticked)
        item.selected = true;
    batch->setItems(std::move(ticked));
    std::unique_ptr<ui::BatchWindow> window;
    // Used for both openings, of which only the first is timed. The pointer is null at each call,
    // so no older window is destroyed within the span.
    const auto open = [&] {
        window = std::make_unique<ui::BatchWindow>(model);
        window->show();
        static_cast<void>(QTest::qWaitForWindowExposed(window.get()));
        settle(*window);
    };

    WindowFigure opening = timed("reopening the window", open);
    QAbstractItemView* view = itemsView(*window);
    opening.valid = view && view->model() && static_cast<std::size_t>(view->model()->rowCount()) == count;
    figures.push_back(opening);

    auto* uncheck = window->findChild<QPushButton*>(QStringLiteral("uncheckAllButton"));
    WindowFigure cleared = timed("Tout décocher", [&] {
        QTest::mouseClick(uncheck, Qt::LeftButton);
        settle(*window);
    });
    cleared.valid = batch->selectedCount() == 0
        && std::none_of(batch->items().begin(), batch->items().end(),
            [](const BatchItem& item) { return item.selected; });
    figures.push_back(cleared);

    // A threshold that every item reaches, so that the rule ticks every row again.
    const double threshold = std::min_element(
        batch->items().begin(), batch->items().end(), [](const BatchItem& a, const BatchItem& b) {
            return a.proposal.confidence < b.proposal.confidence;
        })->proposal.confidence;
    model.setAutoThreshold(threshold);
    // The window's reaction to the new threshold is handled here, outside the timed click.
    settle(*window);
    auto* check = window->findChild<QPushButton*>(QStringLiteral("checkAboveButton"));
    WindowFigure checked = timed("Cocher ≥", [&] {
        QTest::mouseClick(check, Qt::LeftButton);
        settle(*window);
    });
    checked.valid = std::all_of(
        batch->items().begin(), batch->items().end(), [](const BatchItem& item) { return item.selected; });
    figures.push_back(checked);

    // The first title, one character more.
    const std::string before = batch->items().front().title;
    // The title's line edit is looked up once editing of the first row has been asked for.
    view->edit(view->model()->index(0, 0));
    auto* title = view->findChild<QLineEdit*>(QStringLiteral("itemTitle"));
    if (title) {
        title->setFocus();
        // Moves the cursor to the end with nothing selected, so the key adds to the text instead
        // of replacing it: "Facture" becomes "Facturex", as the check expects.
        title->end(false);
    }
    WindowFigure typed = timed("typing one character in a title", [&] {
        if (title)
            QTest::keyClick(title, Qt::Key_X);
        settle(*window);
    });
    typed.valid = title && batch->items().front().title == before + "x";
    figures.push_back(typed);
    if (title)
        QTest::keyClick(title, Qt::Key_Escape);

    // The first items selected, the others not, while the window is closed; then renamed.
    window.reset();
    std::vector<BatchItem> items = batch->items();
    for (std::size_t index = 0; index < items.size(); ++index)
        items[index].selected = index < renamed;
    // Takes back the typed character, so the first file is renamed from its earlier title.
    items.front().title = before;
    batch->setItems(std::move(items));
    open();
    auto* apply = window->findChild<QPushButton*>(QStringLiteral("applyButton"));
    WindowFigure renaming = timed("Renommer", [&] {
        QTest::mouseClick(apply, Qt::LeftButton);
        // Waiting keeps the event loop turning while the renaming runs, for at most an hour. The
        // result is dropped because the counts below decide whether the work was done.
        static_cast<void>(QTest::qWaitFor([&] { return !batch->renaming(); }, 3600 * 1000));
        settle(*window);
    });
    renaming.operation = "Renommer of " + std::to_string(renamed);
    const auto renamedItems
        = static_cast<std::size_t>(std::count_if(batch->items().begin(), batch->items().end(),
            [](const BatchItem& item) { return item.state.stateCase() == BatchItem::State::Case::renamed; }));
    // Counting over the whole batch makes one rename too many fail as well as one too few; then
    // each of the first items must have its new name present in its folder.
    renaming.valid = renamedItems == renamed
        && std::all_of(batch->items().begin(), batch->items().begin() + static_cast<std::ptrdiff_t>(renamed),
            [](const BatchItem& item) {
                return std::filesystem::exists(item.proposal.url.parent_path() / item.state.text());
            });
    figures.push_back(renaming);
    window.reset();
    return figures;
}

} // namespace lumaro::bench
