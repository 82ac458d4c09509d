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
#include <vector>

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
    tabs_->setFixedWidth(fixedWidth - layout->contentsMargins().left() - layout->contentsMargins().right());
    addPage(new FoldersSettings(model, folders, std::move(openWindow)), Symbol::folder, localized("Dossiers"));
    addPage(new NamingSettings(model), Symbol::naming, localized("Nommage"));
    addPage(new GeneralSettings(model, autostart), Symbol::settings, localized("Général"));
    layout->addWidget(tabs_);

    // A stored value naming no tab reads as the default, the folders.
    const std::string stored = model_.settingsTab();
    for (std::size_t index = 0; index < tabValues.size(); ++index)
        if (stored == tabValues[index])
            tabs_->setCurrentIndex(int(index));
    fitToTab();
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsWindow::tabChosen);
}

void SettingsWindow::tabChosen(int index)
{
    // A tab that cannot be stored is still shown; the next opening starts on the stored one.
    if (index >= 0 && std::size_t(index) < tabValues.size())
        model_.setSettingsTab(tabValues[std::size_t(index)]);
    fitToTab();
}

void SettingsWindow::addPage(QWidget* content, Symbol symbol, const QString& title)
{
    // The tab widget is as tall as its tallest page; a page whose content is hidden takes no
    // room, so only the shown tab's content counts.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    contents_.push_back(content);
    tabs_->addTab(page, Icons::icon(symbol), title);
}

void SettingsWindow::fitToTab()
{
    for (std::size_t index = 0; index < contents_.size(); ++index)
        contents_[index]->setVisible(int(index) == tabs_->currentIndex());
    tabs_->updateGeometry();
    adjustSize();
}

} // namespace lumaro::ui
