// Text that wraps onto as many lines as it needs, or at most maxLines with an ellipsis at
// the end of the last; it breaks between words and, where a word is wider than the room
// (a long file name), inside it, so it never widens its window. The lines are laid out once
// per text, font and width: a window's layout asks for them many times per change.
#pragma once

#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

namespace lumaro::ui {

class WrappingLabel : public QWidget {
    Q_OBJECT

public:
    // maxLines 0: no limit.
    explicit WrappingLabel(int maxLines = 0, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    // How many lines the text takes at width, before the limit.
    [[nodiscard]] int lineCount(int width) const;
    // The lines drawn at width, within the limit, the last one cut with an ellipsis if needed.
    [[nodiscard]] QStringList lines(int width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Each line's start and length in the text.
    using Lines = std::vector<std::pair<int, int>>;
    [[nodiscard]] const Lines& laidOut(int width) const;

    int maxLines_;
    QString text_;
    mutable int laidOutWidth_ = -1;
    mutable Lines laidOut_;
};

} // namespace lumaro::ui
