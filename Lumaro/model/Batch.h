// One analysis of the files already in a watched folder: its counters, the files left
// aside and one item per proposal for the user to review and apply. Lives on the main
// thread and is shared by reference between the coordinator and the batch's queued jobs;
// it is never saved. Every field that can change has its own change signal, emitted only
// when a write changes the value, so views redraw on real changes alone. The items say
// besides which positions changed, so that a list of thousands redraws only those; each
// operation on them, bulk ones included, emits one change.
#pragma once

#include "model/BatchItem.h"
#include "platform/Uuid.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

class Batch : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::int64_t total READ total WRITE setTotal NOTIFY totalChanged)
    Q_PROPERTY(std::int64_t analysed READ analysed WRITE setAnalysed NOTIFY analysedChanged)
    Q_PROPERTY(bool cancelled READ cancelled WRITE setCancelled NOTIFY cancelledChanged)
    Q_PROPERTY(std::int64_t alreadyDone READ alreadyDone WRITE setAlreadyDone NOTIFY alreadyDoneChanged)
    Q_PROPERTY(std::int64_t notLocal READ notLocal WRITE setNotLocal NOTIFY notLocalChanged)
    Q_PROPERTY(std::int64_t subfolders READ subfolders WRITE setSubfolders NOTIFY subfoldersChanged)
    Q_PROPERTY(std::int64_t noTitle READ noTitle WRITE setNoTitle NOTIFY noTitleChanged)
    Q_PROPERTY(bool renaming READ renaming WRITE setRenaming NOTIFY renamingChanged)

public:
    using Item = BatchItem;

    // A new identifier, every counter 0, every list empty, not cancelled. `access` says
    // whether opening access to the folder succeeded, so closing the batch ends it only then.
    Batch(std::string folderName, std::filesystem::path url, bool access, QObject* parent = nullptr);

    // Written as batchID into every record that applying this batch commits.
    [[nodiscard]] const Uuid& id() const { return id_; }
    // The folder's display name when the analysis started.
    [[nodiscard]] const std::string& folderName() const { return folderName_; }
    // The folder as resolved from its bookmark.
    [[nodiscard]] const std::filesystem::path& url() const { return url_; }
    [[nodiscard]] bool access() const { return access_; }

    // Jobs queued for this batch so far.
    [[nodiscard]] std::int64_t total() const { return total_; }
    void setTotal(std::int64_t value);
    // Jobs of this batch that have finished, whatever their outcome.
    [[nodiscard]] std::int64_t analysed() const { return analysed_; }
    void setAnalysed(std::int64_t value);

    // One item per proposal, in the order the jobs finished.
    [[nodiscard]] const std::vector<Item>& items() const { return items_; }
    void setItems(std::vector<Item> value);
    void appendItem(Item item);
    // Replaces the item with the same id; false, and nothing changes, when there is none.
    bool setItem(Item item);
    // Replaces the item at this position; a position past the end changes nothing.
    void setItemAt(std::size_t index, Item item);
    void setTitle(std::size_t index, std::string title);
    void setSelected(std::size_t index, bool selected);
    // The item with this id, or null; valid until the items change.
    [[nodiscard]] const Item* item(const Uuid& id) const;
    [[nodiscard]] std::optional<std::size_t> indexOf(const Uuid& id) const;

    // The selection rules of the batch window. A proposed item becomes selected exactly when
    // the threshold is at most its confidence; renamed and failed items keep their flag.
    void selectAtLeast(double threshold);
    // Every item cleared, whatever its state.
    void deselectAll();
    // Every renamed item proposed again, its title and selection kept, as undoing does.
    void proposeRenamedAgain();

    // Items both selected and proposed: what renaming would apply.
    [[nodiscard]] std::int64_t selectedCount() const { return selectedCount_; }
    // Items in the state renamed.
    [[nodiscard]] std::int64_t renamedCount() const { return renamedCount_; }
    // Items in the state proposed, whether selected or not.
    [[nodiscard]] std::int64_t proposedCount() const { return proposedCount_; }

    // When true, a job of this batch taken from the queue is counted without being analysed.
    [[nodiscard]] bool cancelled() const { return cancelled_; }
    void setCancelled(bool value);
    // While the batch is being applied or undone, file after file.
    [[nodiscard]] bool renaming() const { return renaming_; }
    void setRenaming(bool value);

    // Eligible files left aside because their names already describe them.
    [[nodiscard]] const std::vector<std::filesystem::path>& wellNamed() const { return wellNamed_; }
    void setWellNamed(std::vector<std::filesystem::path> value);
    void appendWellNamed(std::filesystem::path file);
    // Files left aside because an earlier pass found no usable title (marker "skipped").
    [[nodiscard]] const std::vector<std::filesystem::path>& noTitleBefore() const { return noTitleBefore_; }
    void setNoTitleBefore(std::vector<std::filesystem::path> value);
    void appendNoTitleBefore(std::filesystem::path file);

    // Files with a marker of another state, or one that cannot be read.
    [[nodiscard]] std::int64_t alreadyDone() const { return alreadyDone_; }
    void setAlreadyDone(std::int64_t value);
    // Files whose content is not on this computer.
    [[nodiscard]] std::int64_t notLocal() const { return notLocal_; }
    void setNotLocal(std::int64_t value);
    // Directories of the folder, hidden ones excepted; they are not entered.
    [[nodiscard]] std::int64_t subfolders() const { return subfolders_; }
    void setSubfolders(std::int64_t value);
    // Analysed files that gave no proposal.
    [[nodiscard]] std::int64_t noTitle() const { return noTitle_; }
    void setNoTitle(std::int64_t value);

    // Fewer jobs finished than queued; a batch with nothing queued is analysed.
    [[nodiscard]] bool isAnalysing() const { return analysed_ < total_; }

signals:
    void totalChanged();
    void analysedChanged();
    // Once for every change of the items, whatever its size.
    void itemsChanged();
    // With itemsChanged, which positions: appended at the end, changed in place (some
    // within the range may be unchanged), or the whole list replaced.
    void itemsAppended(qsizetype first, qsizetype last);
    void itemsUpdated(qsizetype first, qsizetype last);
    void itemsReplaced();
    void cancelledChanged();
    void renamingChanged();
    void wellNamedChanged();
    void noTitleBeforeChanged();
    void alreadyDoneChanged();
    void notLocalChanged();
    void subfoldersChanged();
    void noTitleChanged();

private:
    template <typename T>
    void assign(T& field, T value, void (Batch::*changed)());
    // Adds (+1) or takes back (-1) what one item counts for.
    void count(const Item& item, int sign);
    void recount();
    // Applies the edit, which says whether it changed the item, to every item, and reports
    // the range of those it changed, if any.
    template <class Edit> void editEach(Edit edit);

    const Uuid id_;
    const std::string folderName_;
    const std::filesystem::path url_;
    const bool access_;
    std::int64_t total_ = 0;
    std::int64_t analysed_ = 0;
    std::vector<Item> items_;
    // Each item's position, by its proposal's id.
    std::map<Uuid, std::size_t> positions_;
    std::int64_t selectedCount_ = 0;
    std::int64_t renamedCount_ = 0;
    std::int64_t proposedCount_ = 0;
    bool cancelled_ = false;
    bool renaming_ = false;
    std::vector<std::filesystem::path> wellNamed_;
    std::vector<std::filesystem::path> noTitleBefore_;
    std::int64_t alreadyDone_ = 0;
    std::int64_t notLocal_ = 0;
    std::int64_t subfolders_ = 0;
    std::int64_t noTitle_ = 0;
};

} // namespace lumaro
