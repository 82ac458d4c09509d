/*
 * Builds the named states of the settings window, each bound to one tab by its number. The list
 * holds functions to be run later: seed fills the store and settings, apply sets the model, act
 * works on the open window, and hover picks the widget whose tooltip is wanted. The helpers make
 * the shared folders and return functions that find widgets by object name, so those names must
 * match the ones set in the window.
 */
#include "SettingsScreens.h"

#include "model/Batch.h"
#include "ui/ElidedLabel.h"
#include "ui/SettingsWindow.h"

#include <QCheckBox>
#include <QLineEdit>

#include <chrono>

namespace lumaro::screens {

namespace {

using namespace std::chrono_literals;

// Three different cases in a fixed order: the oldest, manual and on; then an automatic one, on;
// then the newest, off, with a path long enough to be cut. The second and third lie beside the
// seed's folder, not in it.
void threeFolders(ScreenSeed& seed)
{
    addFolder(seed, seed.folder, { 24h * 30, false, true });
    addFolder(seed, seed.folder.parent_path() / "Bureau", { 24h * 10, true, true });
    addFolder(seed, seed.folder.parent_path() / "Documents" / "Numérisations du scanner de l'agence de Villeurbanne",
        { 24h, false, false });
}

std::function<void(ui::SettingsWindow&)> typeTemplate(const char* draft)
{
    // Setting the text in code emits textChanged but neither textEdited nor editingFinished, so
    // the window reacts just to what it ties to the text itself. The draft pointer is kept, so it
    // must outlive the function.
    return [draft](ui::SettingsWindow& window) {
        window.findChild<QLineEdit*>(QStringLiteral("templateField"))->setText(QString::fromUtf8(draft));
    };
}

// The named control of the last folder row, whose path is the longest.
template <class Widget>
std::function<QWidget*(ui::SettingsWindow&)> lastRows(const char* objectName)
{
    // Takes the last match in the order the window's children are found, or null when there is
    // none, so a caller has to test the result.
    return [objectName](ui::SettingsWindow& window) -> QWidget* {
        const auto found = window.findChildren<Widget*>(QString::fromLatin1(objectName));
        return found.isEmpty() ? nullptr : found.last();
    };
}

void unavailable(ScreenModel& model, const std::filesystem::path&)
{
    model.seedModelStatus(FoundationNameGenerator::Availability::unavailable(
        "Le modèle local est désactivé ou son serveur ne répond pas."));
}

} // namespace

std::vector<SettingsScreen> settingsScreens()
{
    const auto nothing = [](ScreenModel&, const std::filesystem::path&) { };
    return {
        { "settings-folders-none", 0, {}, nothing, {} },
        { "settings-folders-several", 0, threeFolders, nothing, {} },
        { "settings-folders-one-watched", 0, threeFolders, [](ScreenModel& model, const auto&) {
             // Switching the oldest folder on again watches it alone.
             model.setFolderEnabled(model.folders().folders().front()->id(), true);
         }, {} },
        { "settings-folders-batch", 0, threeFolders, [](ScreenModel& model, const auto& folder) {
             // No total, count or item is set: this state needs a batch to be there, not its
             // contents.
             model.seedBatch(std::make_shared<Batch>("Téléchargements", folder, true));
         }, {} },
        { "settings-folders-threshold-95", 0, [](ScreenSeed& seed) {
             addFolder(seed, seed.folder, { 24h * 3, true, true });
             // Goes with an automatic folder, seeded just above.
             seed.settings.setAutoThreshold(0.95);
         }, nothing, {} },
        { "settings-naming-default", 1, {}, nothing, {} },
        { "settings-naming-empty", 1, {}, nothing, typeTemplate("") },
        { "settings-naming-braces", 1, {}, nothing, typeTemplate("{date:yyyy-MM-dd} {title") },
        { "settings-naming-unknown-token", 1, {}, nothing, typeTemplate("{title} {auteur}") },
        { "settings-naming-original-generic-off", 1, [](ScreenSeed& seed) {
             seed.settings.setGenericOnly(false);
             seed.settings.setTemplatePattern("{original} {title} ({kind})");
         }, nothing, {} },
        { "settings-general-available", 2, {}, nothing, {} },
        { "settings-general-unavailable", 2, {}, unavailable, {} },
        { "settings-general-refused-address", 2, {}, unavailable, [](ui::SettingsWindow& window) {
             auto* field = window.findChild<QLineEdit*>(QStringLiteral("modelEndpoint"));
             // Setting the text does not emit editingFinished, which a user causes with Enter or
             // by leaving the field, so the next line emits it by hand. The order matters: a slot
             // that reads the field must find the new address.
             field->setText(QStringLiteral("http://192.168.1.20:11434/v1"));
             emit field->editingFinished();
         } },
        { "settings-folders-switch-tooltip", 0, threeFolders, nothing, {}, false, lastRows<QCheckBox>("enabled") },
        { "settings-folders-cut-path-tooltip", 0, threeFolders, nothing, {}, false,
            lastRows<ui::ElidedLabel>("folderPath") },
        // Written in the settings file by hand: refused at opening as it would be when typed.
        { "settings-general-refused-stored-address", 2,
            [](ScreenSeed& seed) { seed.settings.setModelEndpoint("http://192.168.1.20:11434/v1"); },
            [](ScreenModel& model, const std::filesystem::path&) {
                model.seedModelStatus(FoundationNameGenerator::Availability::unavailable(
                    "Cet ordinateur ne prend pas en charge le modèle local."));
            },
            {} },
        { "settings-general-login-on-named-model", 2, [](ScreenSeed& seed) {
             // The closing true of this entry is loginOn, so the login entry exists before the
             // window opens.
             seed.settings.setModelName("qwen2.5:3b");
         }, nothing, {}, true },
    };
}

} // namespace lumaro::screens
