/*
 * Keeps a factory and a guarded pointer per identifier: open reuses the window still alive or
 * builds one, and the pointer turns null by itself once the window is deleted.
 */
#include "ui/WindowRegistry.h"

namespace lumaro::ui {

WindowRegistry::WindowRegistry(QObject* parent)
    : QObject(parent)
{
}

void WindowRegistry::setFactory(const QString& identifier, Factory factory)
{
    factories_[identifier] = std::move(factory);
}

bool WindowRegistry::hasFactory(const QString& identifier) const { return factories_.contains(identifier); }

QWidget* WindowRegistry::window(const QString& identifier) const
{
    const auto entry = open_.find(identifier);
    // Null both for an identifier not opened yet and for one whose window has been deleted.
    return entry == open_.end() ? nullptr : entry->second.data();
}

QWidget* WindowRegistry::open(const QString& identifier)
{
    QWidget* shown = window(identifier);
    if (!shown) {
        const auto factory = factories_.find(identifier);
        if (factory == factories_.end() || !(shown = factory->second()))
            return nullptr;
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setProperty("windowIdentifier", identifier);
        // Replaces the null pointer an earlier window may have left.
        open_[identifier] = shown;
    }
    shown->show();
    // Only the minimised flag is cleared, so a maximised window comes back maximised.
    shown->setWindowState((shown->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    shown->raise();
    shown->activateWindow();
    emit opened(identifier);
    return shown;
}

void WindowRegistry::close(const QString& identifier)
{
    if (QWidget* shown = window(identifier))
        shown->close();
}

} // namespace lumaro::ui
