#include "SettingsScreens.h"

#include "model/Batch.h"
#include "platform/FolderBookmark.h"
#include "store/WatchedFolder.h"
#include "ui/SettingsWindow.h"

#include <QLineEdit>

#include <chrono>

namespace lumaro::screens {

namespace {

using namespace std::chrono_literals;

void addFolder(ScreenModel& model, const std::filesystem::path& folder, int daysAgo, bool automatic, bool enabled)
{
    std::filesystem::create_directories(folder);
    auto watched = std::make_shared<WatchedFolder>(folder, FolderBookmark::create(folder).encode());
    watched->setAddedAt(std::chrono::system_clock::now() - 24h * daysAgo);
    watched->setAutomatic(automatic);
    watched->setEnabled(enabled);
    model.context().insert(watched);
    model.save();
}

void threeFolders(ScreenModel& model, const std::filesystem::path& folder)
{
    addFolder(model, folder, 30, false, true);
    addFolder(model, folder.parent_path() / "Bureau", 10, true, true);
    addFolder(model, folder.parent_path() / "Documents" / "Numérisations du scanner de l'agence de Villeurbanne",
        1, false, false);
}

std::function<void(ui::SettingsWindow&)> typeTemplate(const char* draft)
{
    return [draft](ui::SettingsWindow& window) {
        window.findChild<QLineEdit*>(QStringLiteral("templateField"))->setText(QString::fromUtf8(draft));
    };
}

void unavailable(ScreenModel& model, const std::filesystem::path&)
{
    model.setModelStatus(FoundationNameGenerator::Availability::unavailable(
        "Le modèle local est désactivé ou son serveur ne répond pas."));
}

} // namespace

std::vector<SettingsScreen> settingsScreens()
{
    const auto nothing = [](ScreenModel&, const std::filesystem::path&) { };
    return {
        { "settings-folders-none", 0, nothing, {} },
        { "settings-folders-several", 0, threeFolders, {} },
        { "settings-folders-one-watched", 0, [](ScreenModel& model, const auto& folder) {
             threeFolders(model, folder);
             model.startWatching(*model.fetchFolders().front());
         }, {} },
        { "settings-folders-batch", 0, [](ScreenModel& model, const auto& folder) {
             threeFolders(model, folder);
             model.setBatch(std::make_shared<Batch>("Téléchargements", folder, true));
         }, {} },
        { "settings-folders-threshold-95", 0, [](ScreenModel& model, const auto& folder) {
             addFolder(model, folder, 3, true, true);
             model.settings().setAutoThreshold(0.95);
         }, {} },
        { "settings-naming-default", 1, nothing, {} },
        { "settings-naming-empty", 1, nothing, typeTemplate("") },
        { "settings-naming-braces", 1, nothing, typeTemplate("{date:yyyy-MM-dd} {title") },
        { "settings-naming-unknown-token", 1, nothing, typeTemplate("{title} {auteur}") },
        { "settings-naming-original-generic-off", 1, [](ScreenModel& model, const auto&) {
             model.settings().setGenericOnly(false);
             model.settings().setTemplatePattern("{original} {title} ({kind})");
         }, {} },
        { "settings-general-available", 2, nothing, {} },
        { "settings-general-unavailable", 2, unavailable, {} },
        { "settings-general-refused-address", 2, unavailable, [](ui::SettingsWindow& window) {
             auto* field = window.findChild<QLineEdit*>(QStringLiteral("modelEndpoint"));
             field->setText(QStringLiteral("http://192.168.1.20:11434/v1"));
             emit field->editingFinished();
         } },
        { "settings-general-login-on-named-model", 2, [](ScreenModel& model, const auto&) {
             model.settings().setModelName("qwen2.5:3b");
         }, {}, true },
    };
}

} // namespace lumaro::screens
