// The coordinator's one error text, under an orange warning sign, wrapping onto as many
// lines as it needs, with a close button at the trailing edge of its first line.
#pragma once

#include <QWidget>

namespace lumaro::ui {

class WrappingLabel;

class ErrorBanner : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBanner(QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] QString text() const;

signals:
    void closeRequested();

private:
    WrappingLabel* text_ = nullptr;
};

} // namespace lumaro::ui
