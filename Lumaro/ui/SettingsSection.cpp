/*
 * Stacks an optional title, a framed form and a footer made on demand in one column; the rows go
 * in through form().
 */
#include "ui/SettingsSection.h"

#include "ui/SectionTitle.h"
#include "ui/Styles.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace lumaro::ui {

SettingsSection::SettingsSection(const QString& title, const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The title label's name derives from the section's: "general" gives "generalTitle".
    if (!title.isEmpty())
        layout->addWidget(sectionTitle(title, objectName + QStringLiteral("Title"), this));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    form_ = new QFormLayout(frame);
    form_->setContentsMargins(10, 8, 10, 8);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(frame);
}

QLabel* SettingsSection::caption(const QString& text, const QString& objectName, bool red, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Plain text keeps characters such as < as written, instead of letting Qt guess at rich text.
    label->setTextFormat(Qt::PlainText);
    Styles::apply(*label, Styles::FontRole::caption, red ? Styles::ColourRole::red : Styles::ColourRole::secondary);
    return label;
}

QLabel* SettingsSection::setFooter(const QString& text, const QString& objectName)
{
    // The label is made at the first call and goes last in the column, under the frame. Later
    // calls reuse it, so their objectName is ignored.
    if (!footer_) {
        footer_ = caption(text, objectName, false, this);
        footer_->setContentsMargins(4, 0, 4, 0);
        layout()->addWidget(footer_);
    }
    footer_->setText(text);
    return footer_;
}

} // namespace lumaro::ui
