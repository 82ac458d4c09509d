// What a panel that hosts StatusNotifierItems does with an item's menu, on a connection of
// its own: it reads the item's "Menu" property, the menu's layout (com.canonical.dbusmenu
// GetLayout) and sends the click on an entry (Event "clicked"). Every call is asynchronous
// and waited for with the event loop running, since the item answers on the test's thread.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace lumaro::testing {

struct PanelMenuEntry {
    int id = 0;
    QString label;
    bool separator = false;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
};

class PanelMenuClient {
public:
    // The item that the status-area watcher was given, under its object path.
    explicit PanelMenuClient(QString itemService);
    ~PanelMenuClient();
    PanelMenuClient(const PanelMenuClient&) = delete;
    PanelMenuClient& operator=(const PanelMenuClient&) = delete;

    // One of the item's properties; nothing when the call fails.
    [[nodiscard]] std::optional<QVariant> itemProperty(const QString& name);
    // The item's "Menu" property: the object path of its menu; nothing when the call fails.
    [[nodiscard]] std::optional<QString> menuPath();
    // The top level of the menu's layout, in order; nothing when the call fails.
    [[nodiscard]] std::optional<std::vector<PanelMenuEntry>> entries();
    // Clicks the entry; false when the call fails.
    [[nodiscard]] bool click(int id);

private:
    QString service_;
    QString connectionName_;
    QDBusConnection bus_;
};

} // namespace lumaro::testing
