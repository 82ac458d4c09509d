/*
 * Finds widgets by object name and type and reads or drives them directly. A missing widget
 * throws, except for the title editor, which comes back null, and pending rows, which count as 0.
 */
#include "responsiveness/WindowProbe.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <stdexcept>
#include <string>

namespace lumaro::bench::WindowProbe {

namespace {

    template <class T> T& child(const QWidget& window, const char* objectName)
    {
        if (auto* found = window.findChild<T*>(QString::fromLatin1(objectName)))
            return *found;
        throw std::runtime_error(
            std::string("no widget named ") + objectName + " in " + window.objectName().toStdString());
    }

    int shownNamed(const QWidget& window, const char* objectName)
    {
        int shown = 0;
        // isHidden() tells of the row itself, so rows inside a window that is not shown still
        // count.
        for (const QWidget* row : window.findChildren<QWidget*>(QString::fromLatin1(objectName)))
            shown += row->isHidden() ? 0 : 1;
        return shown;
    }

} // namespace

int batchRowsShown(const QWidget& batchWindow)
{
    const auto& items = child<QAbstractItemView>(batchWindow, "itemsScroll");
    // Counts the model's rows, including those scrolled out of view.
    return items.model() ? items.model()->rowCount() : 0;
}

QLineEdit* editFirstTitle(QWidget& batchWindow)
{
    auto& items = child<QAbstractItemView>(batchWindow, "itemsScroll");
    // The editor exists only once edit() has opened it, so it is looked up afterwards. The view
    // must have a model.
    items.edit(items.model()->index(0, 0));
    auto* title = items.findChild<QLineEdit*>(QStringLiteral("itemTitle"));
    if (title) {
        title->setFocus();
        // Moves the cursor to the end without selecting, so a typed key appends instead of
        // replacing the title.
        title->end(false);
    }
    return title;
}

int pendingRowsShown(const QWidget& menuWindow) { return shownNamed(menuWindow, "pendingRow"); }

QPushButton& button(const QWidget& window, const char* objectName)
{
    return child<QPushButton>(window, objectName);
}

QTableView& historyTable(const QWidget& historyWindow)
{
    return child<QTableView>(historyWindow, "historyTable");
}

QLineEdit& historySearch(const QWidget& historyWindow)
{
    return child<QLineEdit>(historyWindow, "historySearch");
}

} // namespace lumaro::bench::WindowProbe
