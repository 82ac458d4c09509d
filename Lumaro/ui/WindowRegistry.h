// The windows opened by identifier ("history", "batch", "onboarding", "settings"): at most
// one window per identifier; opening one that is open brings it to the front and gives it
// the focus. A window is built afresh by its factory each time it opens and is destroyed
// when closed. An identifier without a factory opens nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace lumaro::ui {

class WindowRegistry : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QWidget*()>;

    explicit WindowRegistry(QObject* parent = nullptr);

    void setFactory(const QString& identifier, Factory factory);
    [[nodiscard]] bool hasFactory(const QString& identifier) const;
    // The window shown, raised and activated; nothing without a factory.
    QWidget* open(const QString& identifier);
    // The open window of that identifier, if any.
    [[nodiscard]] QWidget* window(const QString& identifier) const;
    void close(const QString& identifier);

signals:
    void opened(const QString& identifier);

private:
    std::map<QString, Factory> factories_;
    std::map<QString, QPointer<QWidget>> open_;
};

} // namespace lumaro::ui
