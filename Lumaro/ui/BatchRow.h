// The batch of existing files as one flat button: its progress while the analysis runs
// ("Analyse de « Téléchargements » : 12 / 40"), then the number of proposals it holds.
// A click opens the batch window.
#pragma once

#include <QAbstractButton>

namespace lumaro {
class Batch;
}

namespace lumaro::ui {

class BatchRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit BatchRow(QWidget* parent = nullptr);

    // The text for the batch as it stands.
    [[nodiscard]] static QString describe(const Batch& batch);
    void refresh(const Batch& batch);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumaro::ui
