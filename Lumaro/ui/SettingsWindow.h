// The settings window "Réglages": three tabs, "Dossiers", "Nommage" and "Général", opened on
// the tab stored in "settingsTab" and storing each tab the user picks, so the window reopens
// where it was left. It is 520 wide and as tall as the shown tab needs. Its controls write
// their settings at once; there is no apply step.
#pragma once

#include "ui/Icons.h"

#include <QWidget>

#include <functional>
#include <vector>

class QTabWidget;

namespace lumaro {
class AppModel;
class Autostart;
class LiveFolders;
}

namespace lumaro::ui {

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    // openWindow opens a window by identifier; the folder list and the autostart entry
    // outlive the window.
    SettingsWindow(AppModel& model, LiveFolders& folders, const Autostart& autostart,
        std::function<void(const QString&)> openWindow, QWidget* parent = nullptr);

    [[nodiscard]] QTabWidget& tabs() const { return *tabs_; }

    static constexpr int fixedWidth = 520;

private:
    void addPage(QWidget* content, Symbol symbol, const QString& title);
    void tabChosen(int index);
    void fitToTab();

    AppModel& model_;
    QTabWidget* tabs_ = nullptr;
    std::vector<QWidget*> contents_;
};

} // namespace lumaro::ui
