#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>
#include <cstring>
#include <utility>

namespace lumaro::ui {

namespace {

    // Contexts Qt 6 gave to words that Qt 5 translated elsewhere: the file icon provider's "Folder",
    // "Drive" and "Unknown" lived in the file dialog's context.
    constexpr std::array<std::pair<const char*, const char*>, 1> movedContexts { {
        { "QAbstractFileIconProvider", "QFileDialog" },
    } };

    // Qt's catalogue, which answers a moved context from the older one when it has no entry of
    // its own there, so a catalogue that knows the new context is used as it is.
    class CatalogueWithMovedContexts final : public QTranslator {
    public:
        using QTranslator::QTranslator;

        [[nodiscard]] QString translate(
            const char* context, const char* sourceText, const char* disambiguation, int n) const override
        {
            QString translated = QTranslator::translate(context, sourceText, disambiguation, n);
            if (!translated.isEmpty() || context == nullptr)
                return translated;
            for (const auto& [moved, older] : movedContexts)
                if (std::strcmp(context, moved) == 0)
                    return QTranslator::translate(older, sourceText, disambiguation, n);
            return translated;
        }
    };

} // namespace

void installQtTranslations(QCoreApplication& application)
{
    // qtbase holds the texts of Qt Core, Gui and Widgets: every word of the standard dialogs.
    auto* catalogue = new CatalogueWithMovedContexts(&application);
    if (catalogue->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(catalogue);
    else
        delete catalogue;
}

} // namespace lumaro::ui
