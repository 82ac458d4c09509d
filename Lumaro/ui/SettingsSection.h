// One section of a settings tab in the grouped look: an optional header above, its rows in a
// framed form, and an optional footer under it in caption size and the secondary colour.
#pragma once

#include <QWidget>

class QFormLayout;
class QLabel;

namespace lumaro::ui {

class SettingsSection : public QWidget {
    Q_OBJECT

public:
    // An empty title: no header.
    SettingsSection(const QString& title, const QString& objectName, QWidget* parent = nullptr);

    [[nodiscard]] QFormLayout& form() const { return *form_; }
    // The footer, named objectName; a second call replaces its text.
    QLabel* setFooter(const QString& text, const QString& objectName);

    // A line of text in caption size and the given colour, wrapping inside the section.
    [[nodiscard]] static QLabel* caption(const QString& text, const QString& objectName, bool red, QWidget* parent);

private:
    QFormLayout* form_ = nullptr;
    QLabel* footer_ = nullptr;
};

} // namespace lumaro::ui
