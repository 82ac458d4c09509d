#include "model/AppSettings.h"

#include "naming/NameTemplate.h"
#include "platform/ModelServer.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace lumaro {

namespace {

QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A fresh QSettings for every access: it shares Qt's cached copy of the file, so it costs
// little, it sees edits made to the file meanwhile, and its status belongs to this access only.
std::optional<QVariant> stored(const std::filesystem::path& file, std::string_view key)
{
    const QSettings settings(qtPath(file), QSettings::IniFormat);
    const auto value = settings.value(qtText(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value;
}

// The file holds text; a value written in this run is still the typed value until Qt
// reads the file again. Both forms are accepted, nothing looser: QVariant's own conversion
// would read "banana" as true.
std::optional<bool> asBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() == QMetaType::QString) {
        const auto text = value.toString();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<double> asDouble(const QVariant& value)
{
    std::optional<double> number;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        const auto parsed = QLocale::c().toDouble(value.toString(), &ok);
        if (ok) {
            number = parsed;
        }
        break;
    }
    default:
        break;
    }
    if (number && !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> asString(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

bool readBool(const std::filesystem::path& file, std::string_view key, bool fallback)
{
    const auto value = stored(file, key);
    return value ? asBool(*value).value_or(fallback) : fallback;
}

std::string readString(const std::filesystem::path& file, std::string_view key, std::string fallback)
{
    const auto value = stored(file, key);
    if (!value) {
        return fallback;
    }
    return asString(*value).value_or(std::move(fallback));
}

void write(const std::filesystem::path& file, std::string_view key, const QVariant& value)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        throw SettingsError("cannot make the settings folder " + file.parent_path().string() + ": " + error.message());
    }
    QSettings settings(qtPath(file), QSettings::IniFormat);
    settings.setValue(qtText(key), value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw SettingsError("cannot write the settings file " + file.string());
    }
}

} // namespace

std::string AppSettings::defaultTemplate() { return std::string(NameTemplate::defaultPattern); }

std::string AppSettings::defaultModelEndpoint() { return ModelServer::Configuration {}.endpoint; }

bool AppSettings::isSettingsTab(std::string_view tab)
{
    static constexpr std::array<std::string_view, 3> tabs { "folders", "naming", "general" };
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

std::filesystem::path AppSettings::standardFile()
{
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::path(QDir::homePath().toStdString()) / ".config";
    }
    return base / "lumaro" / "lumaro.ini";
}

AppSettings::AppSettings() : AppSettings(standardFile()) { }

AppSettings::AppSettings(std::filesystem::path file) : file_(std::move(file)) { }

std::string AppSettings::templatePattern() const { return readString(file_, templateKey, defaultTemplate()); }

bool AppSettings::genericOnly() const { return readBool(file_, genericOnlyKey, defaultGenericOnly); }

double AppSettings::autoThreshold() const
{
    const auto value = stored(file_, autoThresholdKey);
    return value ? asDouble(*value).value_or(defaultAutoThreshold) : defaultAutoThreshold;
}

bool AppSettings::paused() const { return readBool(file_, pausedKey, defaultPaused); }

bool AppSettings::onboarded() const { return readBool(file_, onboardedKey, defaultOnboarded); }

bool AppSettings::notifyAutomatic() const { return readBool(file_, notifyAutomaticKey, defaultNotifyAutomatic); }

std::string AppSettings::settingsTab() const
{
    auto tab = readString(file_, settingsTabKey, std::string(defaultSettingsTab));
    return isSettingsTab(tab) ? tab : std::string(defaultSettingsTab);
}

std::string AppSettings::modelEndpoint() const { return readString(file_, modelEndpointKey, defaultModelEndpoint()); }

std::string AppSettings::modelName() const { return readString(file_, modelNameKey, {}); }

void AppSettings::setTemplatePattern(std::string_view pattern) { write(file_, templateKey, qtText(pattern)); }

void AppSettings::setGenericOnly(bool value) { write(file_, genericOnlyKey, value); }

void AppSettings::setAutoThreshold(double value)
{
    if (!std::isfinite(value)) {
        throw std::invalid_argument("autoThreshold must be a finite number");
    }
    // Written as plain shortest text ("0.6"), so the file stays readable and editable.
    write(file_, autoThresholdKey, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

void AppSettings::setPaused(bool value) { write(file_, pausedKey, value); }

void AppSettings::setOnboarded(bool value) { write(file_, onboardedKey, value); }

void AppSettings::setNotifyAutomatic(bool value) { write(file_, notifyAutomaticKey, value); }

void AppSettings::setSettingsTab(std::string_view tab)
{
    if (!isSettingsTab(tab)) {
        throw std::invalid_argument("unknown settings tab: " + std::string(tab));
    }
    write(file_, settingsTabKey, qtText(tab));
}

void AppSettings::setModelEndpoint(std::string_view endpoint) { write(file_, modelEndpointKey, qtText(endpoint)); }

void AppSettings::setModelName(std::string_view name) { write(file_, modelNameKey, qtText(name)); }

} // namespace lumaro
