// The window "Fichiers existants": the coordinator's one batch as it runs and after. While
// the folder is analysed it shows the progress and "Arrêter"; the items arrive as rows with
// a checkbox, the name at analysis, an editable title and the name it would give; below,
// why files were left aside; and the bulk actions: select by confidence, clear, rename the
// selection (also with Return), undo this batch, close. Without a batch it shows an empty
// panel. It follows the batch live and calls the coordinator for everything else. The rows
// are a list view over the batch, so a batch of thousands costs what is on screen, and the
// batch's own changes are drawn a few times a second at most, however fast they come.
#pragma once

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

namespace lumaro {
class AppModel;
class Batch;
}

namespace lumaro::ui {

class BatchItemModel;
class BatchItemView;
class RedrawThrottle;
class SkippedSummary;

class BatchWindow : public QWidget {
    Q_OBJECT

public:
    explicit BatchWindow(AppModel& model, QWidget* parent = nullptr);
    ~BatchWindow() override;

    // Draws everything but the rows again from the coordinator's batch; the rows follow the
    // batch by themselves.
    void refresh();
    [[nodiscard]] BatchItemModel& items() const { return *items_; }
    [[nodiscard]] BatchItemView& itemsView() const { return *list_; }

    // A proposed item becomes selected exactly when the threshold is at most its confidence;
    // renamed and failed items keep their flag.
    void checkAboveThreshold();
    // Every item cleared, whatever its state.
    void uncheckAll();

signals:
    void revealRequested(const std::filesystem::path& file);

private:
    [[nodiscard]] QWidget* buildEmptyState();
    [[nodiscard]] QWidget* buildBatchPage();
    [[nodiscard]] QWidget* buildHeader();
    [[nodiscard]] QWidget* buildListArea();
    [[nodiscard]] QWidget* buildFooter();
    void attach();
    void showBatch(const Batch& batch);
    void showHeader(const Batch& batch);
    void showList(const Batch& batch);
    void showFooter(const Batch& batch);
    void closeBatch();
    void apply();

    AppModel& model_;
    std::shared_ptr<Batch> batch_;
    QStackedLayout* pages_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* batchPage_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* countLine_ = nullptr;
    QStackedWidget* listPages_ = nullptr;
    QLabel* placeholder_ = nullptr;
    BatchItemModel* items_ = nullptr;
    BatchItemView* list_ = nullptr;
    SkippedSummary* summary_ = nullptr;
    QPushButton* checkAbove_ = nullptr;
    QPushButton* uncheckAll_ = nullptr;
    QPushButton* undoBatch_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* apply_ = nullptr;
    RedrawThrottle* batchRedraws_ = nullptr;
};

} // namespace lumaro::ui
