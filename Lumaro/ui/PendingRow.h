// A proposal waiting for the user's decision, as a card: the proposed file name over the
// file's current name, with Ignorer / Modifier / Accepter; "Modifier" turns the first line
// into a title field with Renommer / Annuler. The edit mode and the typed text belong to
// the row, which the menu window keeps for as long as the proposal stays pending.
#pragma once

#include "model/PendingProposal.h"

#include <QFrame>

#include <filesystem>
#include <optional>
#include <string>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace lumaro::ui {

class ElidedLabel;
class WrappingLabel;

class PendingRow : public QFrame {
    Q_OBJECT

public:
    explicit PendingRow(PendingProposal item, QWidget* parent = nullptr);

    [[nodiscard]] const PendingProposal& item() const { return item_; }
    // A new version of the same proposal (the list was replaced); the edit state stays.
    void setItem(PendingProposal item);
    [[nodiscard]] bool editing() const { return editing_; }
    [[nodiscard]] QString editedText() const;

    // "Modifier": the field gets the proposal's title and the focus.
    void beginEdit();
    void cancelEdit();
    // Asks for the rename with the field's text exactly as typed; the row stays as it is.
    void submitEdit();

signals:
    void acceptRequested(const Uuid& id, const std::optional<std::string>& title);
    void ignoreRequested(const Uuid& id);
    void revealRequested(const std::filesystem::path& file);
    void editingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFirstLine();
    void buildSecondLine();
    void buildMenu();
    [[nodiscard]] QPushButton* editButton(const QString& text, const QString& objectName);
    void showState();

    PendingProposal item_;
    bool editing_ = false;

    WrappingLabel* fileName_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    ElidedLabel* originalName_ = nullptr;
    QToolButton* ignoreButton_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QToolButton* acceptButton_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace lumaro::ui
