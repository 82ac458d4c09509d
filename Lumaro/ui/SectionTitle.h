// A section's title: caption size, secondary colour, in capitals.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace lumaro::ui {

[[nodiscard]] QLabel* sectionTitle(const QString& text, const QString& objectName, QWidget* parent);

} // namespace lumaro::ui
