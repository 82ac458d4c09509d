#include "ui/SettingsWindow.h"

#include "model/AppModel.h"
#include "ui/FoldersSettings.h"
#include "ui/GeneralSettings.h"
#include "ui/Icons.h"
#include "ui/NamingSettings.h"
#include "ui/Texts.h"

#include <QLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace lumaro::ui {

namespace {
// The tabs' stored values, in the tabs' order.
constexpr std::array<const char*, 3> tabValues { "folders", "naming", "general" };
} // namespace

SettingsWindow::SettingsWindow(AppModel& model, LiveFolders& folders, const Autostart& autostart,
    std::function<void(const QString&)> openWindow, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(localized("Réglages"));
    setWindowIcon(Icons::applicationIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setFixedWidth(width - layout->contentsMargins().left() - layout->contentsMargins().right());
    tabs_->addTab(new FoldersSettings(model, folders, std::move(openWindow)), Icons::icon(Symbol::folder),
        localized("Dossiers"));
    tabs_->addTab(new NamingSettings(model), Icons::icon(Symbol::naming), localized("Nommage"));
    tabs_->addTab(new GeneralSettings(model, autostart), Icons::icon(Symbol::settings), localized("Général"));
    layout->addWidget(tabs_);

    // A stored value naming no tab reads as the default, the folders.
    const std::string stored = model_.settings().settingsTab();
    for (std::size_t index = 0; index < tabValues.size(); ++index)
        if (stored == tabValues[index])
            tabs_->setCurrentIndex(int(index));
    fitToTab();
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsWindow::tabChosen);
}

void SettingsWindow::tabChosen(int index)
{
    if (index >= 0 && std::size_t(index) < tabValues.size()) {
        try {
            model_.settings().setSettingsTab(tabValues[std::size_t(index)]);
        } catch (const std::exception& error) {
            model_.setLastError(error.what());
        }
    }
    fitToTab();
}

void SettingsWindow::fitToTab()
{
    // Hidden tabs are left out of the size, so the window takes the shown tab's height.
    for (int index = 0; index < tabs_->count(); ++index) {
        const bool shown = index == tabs_->currentIndex();
        tabs_->widget(index)->setSizePolicy(QSizePolicy::Preferred,
            shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    tabs_->updateGeometry();
    adjustSize();
}

} // namespace lumaro::ui
