// The coordinator's one error text, under an orange warning sign on a lightly tinted ground
// that sets it apart, wrapping onto as many lines as it needs, with a close button at the
// trailing edge of its first line.
#pragma once

#include <QWidget>

namespace lumaro::ui {

class WrappingLabel;

class ErrorBanner : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBanner(QWidget* parent = nullptr);

    void setText(const QString& text);
    // The text as shown: French guillemets held to the words they enclose.
    [[nodiscard]] QString text() const;
    // The ground the text is drawn on.
    [[nodiscard]] QColor fill() const;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WrappingLabel* text_ = nullptr;
};

} // namespace lumaro::ui
