// "En attente": one row per pending proposal, in the coordinator's order, and "Tout
// ignorer" once two or more wait. Rows are kept by proposal id across changes of the list,
// so a row in edit mode keeps its mode and its text while its proposal stays.
#pragma once

#include "model/PendingProposal.h"

#include <QWidget>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace lumaro::ui {

class PendingRow;

class PendingSection : public QWidget {
    Q_OBJECT

public:
    explicit PendingSection(QWidget* parent = nullptr);

    void refresh(const std::vector<PendingProposal>& pending);
    [[nodiscard]] PendingRow* row(const Uuid& id) const;

signals:
    void acceptRequested(const Uuid& id, const std::optional<std::string>& title);
    void ignoreRequested(const Uuid& id);
    void ignoreAllRequested();
    void revealRequested(const std::filesystem::path& file);
    // A row's height changed without the list changing.
    void rowResized();

private:
    [[nodiscard]] PendingRow* makeRow(const PendingProposal& item);

    QVBoxLayout* rows_ = nullptr;
    QPushButton* ignoreAll_ = nullptr;
    std::map<std::string, PendingRow*> byID_;
};

} // namespace lumaro::ui
