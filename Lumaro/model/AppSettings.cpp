/*
 * Turns values stored in an INI file into typed settings and back. Construction copies the known
 * keys from the file into stored_; a getter looks its key up there, converts the value and falls
 * back to the default when the key is missing or the conversion fails. Setters go through write(),
 * which makes the folder, syncs the file and updates stored_ last. writer_ may be replaced between
 * writes, while stored_ carries the settings across such a change.
 */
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

// The size is passed along because a string_view need not end in a null character.
QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The file holds text, and a value these settings wrote is kept as the typed value. Both forms are accepted, nothing looser: QVariant's own conversion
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

// Text is parsed in the C locale, with a point as the decimal sign whatever the user's language:
// "0.6" gives 0.6, "banana" gives nothing. A value of a type not listed here, such as a bool,
// gives nothing either.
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
    // Parsing also accepts "inf" and "nan"; they are dropped here, so callers get a finite number
    // or nothing.
    if (number && !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

// An unquoted comma in a hand-edited line makes QSettings read a list instead of a string, and a
// list gives nothing here.
std::optional<std::string> asString(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

// The pointer forms pass on the null that stored() gives for a missing key, so one value_or in a
// getter covers both a missing and an unreadable value.
std::optional<bool> asBool(const QVariant* value) { return value ? asBool(*value) : std::nullopt; }

std::optional<std::string> asString(const QVariant* value) { return value ? asString(*value) : std::nullopt; }

std::unique_ptr<QSettings> openSettings(const std::filesystem::path& file)
{
    return std::make_unique<QSettings>(qtPath(file), QSettings::IniFormat);
}

} // namespace

std::string AppSettings::defaultTemplate() { return std::string(NameTemplate::defaultPattern); }

std::string AppSettings::defaultModelEndpoint() { return ModelServer::Configuration {}.endpoint; }

bool AppSettings::isSettingsTab(std::string_view tab)
{
    static constexpr std::array<std::string_view, 3> tabs { "folders", "naming", "general" };
    // The match is exact, case included: "naming" is a tab, "Naming" is not.
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

std::filesystem::path AppSettings::standardFile()
{
    std::filesystem::path base;
    // Testing the first character turns away an empty value as well as a relative one.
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

// file_ is declared before writer_ in the class, so it is already filled when openSettings reads
// it. Swapping the two members would open the writer on a path not yet constructed.
AppSettings::AppSettings(std::filesystem::path file) : file_(std::move(file)), writer_(openSettings(file_))
{
    for (const std::string_view key : { templateKey, genericOnlyKey, autoThresholdKey, pausedKey, onboardedKey,
             notifyAutomaticKey, settingsTabKey, modelEndpointKey, modelNameKey }) {
        const QVariant value = writer_->value(qtText(key));
        // A key absent from the file gives an invalid QVariant. Leaving it out of the map is what
        // makes stored() return null and the getter use its default.
        if (value.isValid())
            stored_.emplace(std::string(key), value);
    }
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
AppSettings::~AppSettings() = default;

AppSettings::AppSettings(AppSettings&&) noexcept = default;

AppSettings& AppSettings::operator=(AppSettings&&) noexcept = default;

// The pointer leads into the map: a later write of the same key changes the value it points to.
const QVariant* AppSettings::stored(std::string_view key) const
{
    const auto found = stored_.find(key);
    return found == stored_.end() ? nullptr : &found->second;
}

QSettings& AppSettings::writer()
{
    // A QSettings keeps the first access error it met for good, so after a failed write the
    // next one starts from a fresh QSettings and its status tells about that write alone.
    if (!writer_ || writer_->status() == QSettings::AccessError)
        writer_ = openSettings(file_);
    return *writer_;
}

void AppSettings::write(std::string_view key, const QVariant& value)
{
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error)
        throw SettingsError::folderNotCreatable(error.value());
    QSettings& settings = writer();
    const QString name = qtText(key);
    settings.setValue(name, value);
    // setValue alone may leave the value in memory for later; sync writes it now and brings the
    // status tested below up to date.
    settings.sync();
    // A format error only says that a hand-edited line could not be read; the file was
    // written all the same.
    if (settings.status() == QSettings::AccessError) {
        // Qt keeps the unwritten value in the copy of the file it shares between every
        // QSettings of this process, where a later reader would take it for stored: put the
        // stored value back there.
        if (const QVariant* previous = stored(key))
            settings.setValue(name, *previous);
        else
            settings.remove(name);
        throw SettingsError::fileNotWritable();
    }
    // Memory follows the disk: a throw above skips this line, so the getters keep answering with
    // the earlier value.
    stored_.insert_or_assign(std::string(key), value);
}

std::string AppSettings::templatePattern() const { return asString(stored(templateKey)).value_or(defaultTemplate()); }

bool AppSettings::genericOnly() const { return asBool(stored(genericOnlyKey)).value_or(defaultGenericOnly); }

double AppSettings::autoThreshold() const
{
    // The null test is made here because asDouble has no pointer form.
    const QVariant* value = stored(autoThresholdKey);
    return value ? asDouble(*value).value_or(defaultAutoThreshold) : defaultAutoThreshold;
}

bool AppSettings::paused() const { return asBool(stored(pausedKey)).value_or(defaultPaused); }

bool AppSettings::onboarded() const { return asBool(stored(onboardedKey)).value_or(defaultOnboarded); }

bool AppSettings::notifyAutomatic() const
{
    return asBool(stored(notifyAutomaticKey)).value_or(defaultNotifyAutomatic);
}

std::string AppSettings::settingsTab() const
{
    // Two fallbacks: a missing or non-text value becomes the default first, then text that names
    // no known tab does.
    auto tab = asString(stored(settingsTabKey)).value_or(std::string(defaultSettingsTab));
    return isSettingsTab(tab) ? tab : std::string(defaultSettingsTab);
}

std::string AppSettings::modelEndpoint() const
{
    return asString(stored(modelEndpointKey)).value_or(defaultModelEndpoint());
}

std::string AppSettings::modelName() const { return asString(stored(modelNameKey)).value_or(std::string()); }

// The text must go in as a QString, the one type asString accepts when the getter reads it back
// from memory.
void AppSettings::setTemplatePattern(std::string_view pattern) { write(templateKey, qtText(pattern)); }

void AppSettings::setGenericOnly(bool value) { write(genericOnlyKey, value); }

void AppSettings::setAutoThreshold(double value)
{
    // Refused before anything is written, since asDouble would drop such a value and the getter
    // would answer with the default. The range is not checked: 1.5 is stored as it is.
    if (!std::isfinite(value)) {
        throw std::invalid_argument("autoThreshold must be a finite number");
    }
    // Written as plain shortest text ("0.6"), so the file stays readable and editable.
    write(autoThresholdKey, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

void AppSettings::setPaused(bool value) { write(pausedKey, value); }

void AppSettings::setOnboarded(bool value) { write(onboardedKey, value); }

void AppSettings::setNotifyAutomatic(bool value) { write(notifyAutomaticKey, value); }

void AppSettings::setSettingsTab(std::string_view tab)
{
    if (!isSettingsTab(tab)) {
        throw std::invalid_argument("unknown settings tab: " + std::string(tab));
    }
    write(settingsTabKey, qtText(tab));
}

void AppSettings::setModelEndpoint(std::string_view endpoint) { write(modelEndpointKey, qtText(endpoint)); }

void AppSettings::setModelName(std::string_view name) { write(modelNameKey, qtText(name)); }

} // namespace lumaro
