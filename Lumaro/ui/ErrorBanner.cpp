/*
 * Lays out a warning sign, a wrapping text and a close button in one row over a rounded, tinted
 * ground. Text passes through the guillemet spacing on its way in, and the close button only emits
 * closeRequested: the banner neither hides nor clears itself, which is left to whoever listens.
 */
#include "ui/ErrorBanner.h"

#include "ui/Contrast.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/SymbolButton.h"
#include "ui/Texts.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolButton>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {

// « and » with a no-break space on their inner side, so that a line never ends on an opening
// guillemet nor starts with a closing one.
QString withHeldGuillemets(QString text)
{
    // The space may be absent, so «Devis» and « Devis » both come out with one no-break space
    // inside each guillemet.
    static const QRegularExpression opening(QStringLiteral("«\\s*"));
    static const QRegularExpression closing(QStringLiteral("\\s*»"));
    text.replace(opening, QStringLiteral("«\u00A0"));
    text.replace(closing, QStringLiteral("\u00A0»"));
    return text;
}

} // namespace

ErrorBanner::ErrorBanner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 4, 6);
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
    // The stretch gives the text all the spare width; the sign and the button keep their own.
    row->addWidget(text_, 1, Qt::AlignTop);
    row->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QToolButton::clicked, this, &ErrorBanner::closeRequested);
}

// What text() returns can therefore differ from what was passed in.
void ErrorBanner::setText(const QString& text) { text_->setText(withHeldGuillemets(text)); }

QString ErrorBanner::text() const { return text_->text(); }

QColor ErrorBanner::fill() const
{
    QColor tint = Styles::colour(ColourRole::orange, palette());
    // The alpha is the share of orange: 16% of it over 84% of the window colour. The result is
    // opaque, so contrast can be measured against it.
    tint.setAlphaF(0.16f);
    return Contrast::over(tint, palette().color(QPalette::Window));
}

void ErrorBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    // Half a pixel in on each side keeps the smoothed edge inside the widget.
    ground.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(ground, fill());
}

} // namespace lumaro::ui
