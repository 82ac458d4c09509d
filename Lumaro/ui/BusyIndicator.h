// A small indeterminate progress indicator: a ring of spokes whose brightest one goes round
// while it is on screen. Even a still picture of it reads as work under way, never as a
// finished bar.
#pragma once

#include <QWidget>

class QTimer;

namespace lumaro::ui {

class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int diameter, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return { diameter_, diameter_ }; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // Whether it turns: only while shown.
    [[nodiscard]] bool turning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int spokes = 8;

    int diameter_;
    int head_ = 0;
    QTimer* timer_ = nullptr;
};

} // namespace lumaro::ui
