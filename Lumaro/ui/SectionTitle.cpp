/*
 * Capitals follow the default locale's rules, and the label holds the upper-cased text itself, not
 * the text passed in.
 */
#include "ui/SectionTitle.h"

#include "ui/Styles.h"

#include <QLabel>
#include <QLocale>

namespace lumaro::ui {

QLabel* sectionTitle(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* title = new QLabel(QLocale().toUpper(text), parent);
    title->setObjectName(objectName);
    Styles::apply(*title, Styles::FontRole::caption, Styles::ColourRole::secondary);
    return title;
}

} // namespace lumaro::ui
