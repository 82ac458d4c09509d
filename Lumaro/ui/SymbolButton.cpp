/*
 * Each function returns a new button that belongs to the parent given, already named and styled;
 * the caller places it and connects its click.
 */
#include "ui/SymbolButton.h"

#include "ui/Styles.h"

#include <QPushButton>
#include <QToolButton>

namespace lumaro::ui {

QToolButton* symbolButton(Symbol symbol, const QString& tooltip, const QColor& colour, const QString& objectName,
    QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    // Drawn at the size it is shown at, so it is not scaled: change both together.
    button->setIcon(Icons::tintedIcon(symbol, colour, 14));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(tooltip);
    // With no text on the button, this is what a screen reader has to say.
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QPushButton* textButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFont(Styles::font(Styles::FontRole::callout));
    // Borderless, with a frame only to show the keyboard focus, which a click does not move.
    button->setFocusPolicy(Qt::TabFocus);
    // The unfocused border is transparent rather than absent, so gaining the focus changes a
    // colour and does not shift the text.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid transparent; border-radius: 3px; "
                                         "padding: 2px 4px; }"
                                         "QPushButton:focus { border-color: palette(highlight); }"
                                         "QPushButton:pressed { background: palette(midlight); }"));
    return button;
}

} // namespace lumaro::ui
