/*
 * Writes, recognizes and removes the login entry. execLine() serves both to write the Exec value
 * and to recognize it, so a change to its quoting makes entries written earlier count as not
 * registered. Removal first asks isRegistered(), whereas registerEntry() replaces whatever file
 * has that name. System errors are turned into AutostartError, with a localized text for the user
 * and the raw cause kept apart.
 */
#include "platform/Autostart.h"

#include "text/Localization.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace lumaro {

namespace {

// The Exec value of the entry's [Desktop Entry] group, as written; empty when none.
std::string readExec(const std::filesystem::path& file)
{
    // A file that cannot be opened makes the first getline fail, which gives the same empty result
    // as a missing Exec line.
    std::ifstream in(file);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        // Each line starting with a bracket opens a new group, so an Exec under [Desktop Action
        // New] is passed over. The comparison is exact: a header with a trailing space is not
        // recognized, nor is "Exec =" below.
        if (!line.empty() && line.front() == '[')
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.starts_with("Exec="))
            return line.substr(5);
    }
    return {};
}

AutostartError failure(const char* french, const char* reason, std::string cause)
{
    return AutostartError(text::localizedWith(french, { text::localized(reason) }), std::move(cause));
}

} // namespace

// The program's path comes from QCoreApplication, so an application object must exist before this
// constructor runs.
Autostart::Autostart()
    : Autostart(standardFile(), QCoreApplication::applicationFilePath().toStdString())
{
}

Autostart::Autostart(std::filesystem::path file, std::filesystem::path program)
    : file_(std::move(file))
    , program_(std::move(program))
{
}

std::filesystem::path Autostart::standardFile()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // With XDG_CONFIG_HOME=conf, a relative value, and HOME=/home/u, the result is
    // /home/u/.config/autostart/lumaro.desktop.
    if (configHome && *configHome && std::filesystem::path(configHome).is_absolute())
        base = configHome;
    else if (const char* home = std::getenv("HOME"))
        base = std::filesystem::path(home) / ".config";
    return base / "autostart" / "lumaro.desktop";
}

std::string Autostart::execLine(const std::filesystem::path& program)
{
    // Inside double quotes the desktop entry format reserves " ` $ and \, each escaped with
    // a backslash; every backslash is then escaped once more, the value being a string.
    std::string quoted = "\"";
    // The character itself is added after its backslashes: /opt/a$b becomes "/opt/a\\$b", and one
    // backslash becomes four.
    for (const char c : program.string()) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

bool Autostart::isRegistered() const
{
    std::error_code error;
    // The error_code form keeps a missing or unreadable folder from throwing; it just gives false.
    // An entry without Exec never matches, as execLine() returns at least the two quotes.
    return std::filesystem::is_regular_file(file_, error) && readExec(file_) == execLine(program_);
}

std::string Autostart::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumaro\n"
           "Comment="
        + text::localized("Renomme les nouveaux fichiers d'après leur contenu")
        + "\n"
          "Exec="
        + execLine(program_)
        + "\n"
          "Icon=lumaro\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

void Autostart::registerEntry() const
{
    std::error_code error;
    // A folder that exists already is no error here.
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error)
        throw failure("Ouverture à la connexion impossible : %1",
            "le dossier des programmes lancés à la connexion ne peut pas être créé.", error.message());
    QSaveFile out(QString::fromStdString(file_.string()));
    const std::string text = entryText();
    // The chain stops at the first failure. Nothing appears under the final name before commit(),
    // and a QSaveFile destroyed without it drops its temporary file.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !out.commit())
        throw failure("Ouverture à la connexion impossible : %1",
            "l'entrée de lancement ne peut pas être écrite.", out.errorString().toStdString());
}

void Autostart::unregisterEntry() const
{
    // A missing entry is no failure: there is nothing of ours to remove, so nothing is thrown.
    if (!isRegistered())
        return;
    std::error_code error;
    std::filesystem::remove(file_, error);
    if (error)
        throw failure("Retrait de l'ouverture à la connexion impossible : %1",
            "l'entrée de lancement ne peut pas être retirée.", error.message());
}

} // namespace lumaro
