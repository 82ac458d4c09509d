// The user's settings: an INI file at $XDG_CONFIG_HOME/lumaro/lumaro.ini. The file is read
// once, when the settings are made, and the getters answer from memory, so reading a setting
// never touches the disk; every write goes through one QSettings and reaches the disk before
// the setter returns. The defaults live here in code and are never written, so the file holds
// only what the user chose, and a value the user stored always wins over a default. A stored
// value that cannot be read as its key's type (a hand-edited "genericOnly=yes", a threshold
// that is not a finite number, a tab that does not exist) reads as the default. A write that
// does not reach the disk throws SettingsError and leaves the setting as it was stored.
//
// Settings made later on the same file read what is on the disk then; edits made to the file
// by hand while these settings live are not seen by them. Used from one thread.
#pragma once

#include "model/SettingsError.h"

#include <QVariant>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QSettings;

namespace lumaro {

class AppSettings {
public:
    // The keys, as they stand in the file.
    static constexpr std::string_view templateKey = "template";
    static constexpr std::string_view genericOnlyKey = "genericOnly";
    static constexpr std::string_view autoThresholdKey = "autoThreshold";
    static constexpr std::string_view pausedKey = "paused";
    static constexpr std::string_view onboardedKey = "onboarded";
    static constexpr std::string_view notifyAutomaticKey = "notifyAutomatic";
    static constexpr std::string_view settingsTabKey = "settingsTab";
    static constexpr std::string_view modelEndpointKey = "modelEndpoint";
    static constexpr std::string_view modelNameKey = "modelName";

    // The registered defaults.
    static constexpr bool defaultGenericOnly = true;
    static constexpr double defaultAutoThreshold = 0.6;
    static constexpr bool defaultPaused = false;
    static constexpr bool defaultOnboarded = false;
    static constexpr bool defaultNotifyAutomatic = true;
    static constexpr std::string_view defaultSettingsTab = "folders";
    // "template" defaults to NameTemplate's default pattern and "modelEndpoint" to the model
    // server's default endpoint, so each default has one home; "modelName" defaults to empty
    // (the server's first model).
    [[nodiscard]] static std::string defaultTemplate();
    [[nodiscard]] static std::string defaultModelEndpoint();

    // The tabs of the settings window, in their order.
    [[nodiscard]] static bool isSettingsTab(std::string_view tab);

    // $XDG_CONFIG_HOME/lumaro/lumaro.ini, or ~/.config/lumaro/lumaro.ini when the variable
    // is unset, empty or relative (XDG ignores relative base folders).
    // Read from the environment at each call.
    [[nodiscard]] static std::filesystem::path standardFile();

    // The settings of the standard file of the current environment.
    AppSettings();
    // The settings of this file, read now; it and its folder are made at the first write.
    explicit AppSettings(std::filesystem::path file);
    ~AppSettings();
    // One writer per file and object: settings move, they are not copied.
    AppSettings(AppSettings&&) noexcept;
    AppSettings& operator=(AppSettings&&) noexcept;
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    [[nodiscard]] std::string templatePattern() const;
    [[nodiscard]] bool genericOnly() const;
    [[nodiscard]] double autoThreshold() const;
    [[nodiscard]] bool paused() const;
    [[nodiscard]] bool onboarded() const;
    [[nodiscard]] bool notifyAutomatic() const;
    // One of "folders", "naming", "general".
    [[nodiscard]] std::string settingsTab() const;
    [[nodiscard]] std::string modelEndpoint() const;
    [[nodiscard]] std::string modelName() const;

    // Each write reaches the disk before it returns; throws SettingsError when it cannot, and
    // the getter then still gives the stored value. A value equal to the default or to the
    // stored one is written like any other: the user chose it.
    void setTemplatePattern(std::string_view pattern);
    void setGenericOnly(bool value);
    // Throws std::invalid_argument for a value that is not finite.
    void setAutoThreshold(double value);
    void setPaused(bool value);
    void setOnboarded(bool value);
    void setNotifyAutomatic(bool value);
    // Throws std::invalid_argument for a tab that is not one of the three.
    void setSettingsTab(std::string_view tab);
    void setModelEndpoint(std::string_view endpoint);
    void setModelName(std::string_view name);

private:
    [[nodiscard]] const QVariant* stored(std::string_view key) const;
    void write(std::string_view key, const QVariant& value);
    [[nodiscard]] QSettings& writer();

    std::filesystem::path file_;
    // What the file holds for each key, as read at the start or last written.
    std::map<std::string, QVariant, std::less<>> stored_;
    std::unique_ptr<QSettings> writer_;
};

} // namespace lumaro
