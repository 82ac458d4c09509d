// Where the keyboard focus goes when the control that holds it is about to leave: to the
// window itself, which does nothing with Return or Space. Left to itself, Qt would hand it to
// the next control in the chain, and a stray key there could undo or ignore something.
#pragma once

#include <QWidget>

namespace lumaro::ui {

inline void moveFocusOutOf(QWidget& leaving)
{
    QWidget* window = leaving.window();
    if (window == &leaving)
        return;
    const QWidget* focused = window->focusWidget();
    if (focused && (focused == &leaving || leaving.isAncestorOf(focused)))
        window->setFocus(Qt::OtherFocusReason);
}

} // namespace lumaro::ui
