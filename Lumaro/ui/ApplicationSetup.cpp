#include "ui/ApplicationSetup.h"

#include "ui/Icons.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumaro::ui {

void configureApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("lumaro"));
    QApplication::setOrganizationName(QStringLiteral("lumaro"));
    QApplication::setDesktopFileName(QStringLiteral("lumaro"));
    // Closing a window never ends a utility that lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Icons::applicationIcon());

    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace lumaro::ui
