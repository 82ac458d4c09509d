#include "responsiveness/WindowProbe.h"

#include <QAbstractItemView>
#include <QApplication>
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
        for (const QWidget* row : window.findChildren<QWidget*>(QString::fromLatin1(objectName)))
            shown += row->isHidden() ? 0 : 1;
        return shown;
    }

} // namespace

int batchRowsShown(const QWidget& batchWindow)
{
    if (const auto* list = batchWindow.findChild<QAbstractItemView*>())
        return list->model() ? list->model()->rowCount() : 0;
    return shownNamed(batchWindow, "batchItemRow");
}

QLineEdit* editFirstTitle(QWidget& batchWindow)
{
    if (auto* list = batchWindow.findChild<QAbstractItemView*>()) {
        list->edit(list->model()->index(0, 0));
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    for (QWidget* row : batchWindow.findChildren<QWidget*>(QStringLiteral("batchItemRow"))) {
        if (row->isHidden())
            continue;
        auto* title = row->findChild<QLineEdit*>(QStringLiteral("itemTitle"));
        if (title) {
            title->setFocus();
            title->end(false);
        }
        return title;
    }
    return nullptr;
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
