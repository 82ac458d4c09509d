// The settings the windows change. Each write reaches the disk before the setter returns; a
// write that cannot is reported, never thrown, and the stored value stays what it was, so a
// control that reads it back shows what is really stored.
#include "model/AppModel.h"

#include "text/Localization.h"

#include <stdexcept>

namespace lumaro {
namespace {

std::string notStored(const SettingsError& error)
{
    return text::localizedWith("Réglages non enregistrés : %1", { error.description() });
}

} // namespace

template <class Read, class Write>
bool AppModel::storeSetting(Read read, Write write, void (AppModel::*changed)())
{
    const auto before = read();
    try {
        write();
    } catch (const SettingsError& error) {
        logger_.settingsFailed(error.what());
        lastError_.report(notStored(error));
        return false;
    } catch (const std::invalid_argument&) {
        // A value no control offers (a tab that does not exist, a threshold that is no number).
        return false;
    }
    if (read() != before)
        emit(this->*changed)();
    return true;
}

void AppModel::setPaused(bool value)
{
    try {
        settings_.setPaused(value);
    } catch (const SettingsError& error) {
        // The switch keeps showing what is stored, and the watchers go on as they were.
        logger_.settingsFailed(error.what());
        lastError_.report(notStored(error));
        return;
    }
    folders_.setPaused(value);
}

bool AppModel::setTemplatePattern(std::string_view pattern)
{
    return storeSetting([this] { return settings_.templatePattern(); },
        [&] { settings_.setTemplatePattern(pattern); }, &AppModel::templatePatternChanged);
}

bool AppModel::setGenericOnly(bool value)
{
    return storeSetting([this] { return settings_.genericOnly(); }, [&] { settings_.setGenericOnly(value); },
        &AppModel::genericOnlyChanged);
}

bool AppModel::setAutoThreshold(double value)
{
    return storeSetting([this] { return settings_.autoThreshold(); }, [&] { settings_.setAutoThreshold(value); },
        &AppModel::autoThresholdChanged);
}

bool AppModel::setOnboarded(bool value)
{
    return storeSetting([this] { return settings_.onboarded(); }, [&] { settings_.setOnboarded(value); },
        &AppModel::onboardedChanged);
}

bool AppModel::setNotifyAutomatic(bool value)
{
    return storeSetting([this] { return settings_.notifyAutomatic(); },
        [&] { settings_.setNotifyAutomatic(value); }, &AppModel::notifyAutomaticChanged);
}

bool AppModel::setSettingsTab(std::string_view tab)
{
    return storeSetting([this] { return settings_.settingsTab(); }, [&] { settings_.setSettingsTab(tab); },
        &AppModel::settingsTabChanged);
}

bool AppModel::setModelEndpoint(std::string_view endpoint)
{
    return storeSetting([this] { return settings_.modelEndpoint(); },
        [&] { settings_.setModelEndpoint(endpoint); }, &AppModel::modelEndpointChanged);
}

bool AppModel::setModelName(std::string_view name)
{
    return storeSetting([this] { return settings_.modelName(); }, [&] { settings_.setModelName(name); },
        &AppModel::modelNameChanged);
}

} // namespace lumaro
