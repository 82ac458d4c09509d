#include "ui/ErrorBanner.h"

#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/SymbolButton.h"
#include "ui/Texts.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

ErrorBanner::ErrorBanner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* sign = new QLabel(this);
    sign->setObjectName(QStringLiteral("errorSymbol"));
    sign->setPixmap(Icons::tinted(Symbol::warning, Styles::colour(ColourRole::orange, palette()), 14,
        devicePixelRatioF()));
    text_ = new WrappingLabel(0, this);
    text_->setObjectName(QStringLiteral("errorText"));
    text_->setFont(Styles::font(FontRole::callout));
    auto* close = symbolButton(Symbol::close, localized("Fermer"), Styles::colour(ColourRole::secondary, palette()),
        QStringLiteral("clearErrorButton"), this);
    row->addWidget(sign, 0, Qt::AlignTop);
    row->addWidget(text_, 1, Qt::AlignTop);
    row->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QToolButton::clicked, this, &ErrorBanner::closeRequested);
}

void ErrorBanner::setText(const QString& text) { text_->setText(text); }

QString ErrorBanner::text() const { return text_->text(); }

} // namespace lumaro::ui
