#include "ui/ApplicationSetup.h"

#include "ui/Icons.h"
#include "ui/QtTranslations.h"

#include <QApplication>

namespace lumaro::ui {

void configureApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("lumaro"));
    QApplication::setOrganizationName(QStringLiteral("lumaro"));
    QApplication::setDesktopFileName(QStringLiteral("lumaro"));
    // Closing a window never ends a utility that lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Icons::applicationIcon());

    installQtTranslations(application);
}

} // namespace lumaro::ui
