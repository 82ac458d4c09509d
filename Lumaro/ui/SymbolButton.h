// The windows' two kinds of small borderless buttons: one showing only a symbol, with its
// French name as tooltip and accessible name, and one showing only a short text.
#pragma once

#include "ui/Icons.h"

#include <QColor>
#include <QString>

class QPushButton;
class QToolButton;
class QWidget;

namespace lumaro::ui {

[[nodiscard]] QToolButton* symbolButton(Symbol symbol, const QString& tooltip, const QColor& colour,
    const QString& objectName, QWidget* parent);
[[nodiscard]] QPushButton* textButton(const QString& text, const QString& objectName, QWidget* parent);

} // namespace lumaro::ui
