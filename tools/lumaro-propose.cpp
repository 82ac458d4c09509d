// lumaro-propose [--template MOTIF] [--endpoint ADRESSE] [--model NOM] [--json] [--isolated] FICHIER...
//
// Runs the naming pipeline on each file, without renaming or marking anything, and prints
// what it would propose. Before the first file it says once on stderr which model server and
// model give the titles, or why they come from the fallback. With --json, one object per file
// per line, the form the application reads from this helper: {"file": path, "proposal":
// {...}}, {"file": path, "nothing": {"reason": ..., "summary": {...}}} or {"file": path,
// "error": {"type": ..., "description": ...}}. A file that cannot be read prints its error and
// the others go on; the exit status is 0 when every file was read, 1 otherwise, 2 for a wrong
// command line; --help prints the usage (in French, as every message of the tool) and exits
// with 0. With --isolated, files are read by the confined worker (lumaro-reader), so that a
// suspicious file is tried safely.

#include "extraction/ReaderProcess.h"
#include "extraction/SummarizerError.h"
#include "files/NamingPipeline.h"
#include "model/AppSettings.h"
#include "naming/FoundationNameGenerator.h"
#include "platform/NonDumpableProcess.h"
#include "platform/OpenAiModelServer.h"
#include "text/Dates.h"
#include "text/Json.h"
#include "text/Localization.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace lumaro;

struct Options {
    std::string pattern { NameTemplate::defaultPattern };
    ModelServer::Configuration model;
    bool json = false;
    bool isolated = false;
    bool help = false;
    std::vector<std::filesystem::path> files;
};

constexpr std::string_view usage
    = R"(utilisation : lumaro-propose [--template MOTIF] [--endpoint ADRESSE] [--model NOM] [--json] [--isolated] FICHIER...
Propose un nom pour chaque fichier, sans rien renommer.
  --template MOTIF    le motif du nom (par défaut "{date:yyyy-MM-dd} {title}")
  --endpoint ADRESSE  l'adresse du serveur de modèle local (par défaut le réglage
                      "modelEndpoint" de Lumaro, sinon http://127.0.0.1:11434/v1)
  --model NOM         le modèle à utiliser (par défaut le réglage "modelName" de Lumaro,
                      sinon le premier que le serveur liste)
  --json              un objet JSON par fichier et par ligne
  --isolated          lit chaque fichier dans le processus de lecture confiné
  --help              affiche cette aide
)";

// The value of "--name VALUE" or "--name=VALUE" at argv[i], moving i past it.
std::optional<std::string> valueOf(std::string_view name, int argc, char** argv, int& i)
{
    const std::string_view argument = argv[i];
    if (argument == name)
        return i + 1 < argc ? std::optional<std::string>(argv[++i]) : std::nullopt;
    if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=')
        return std::string(argument.substr(name.size() + 1));
    return std::nullopt;
}

// False for an option this tool does not know, or one without its value.
bool parseOption(Options& options, int argc, char** argv, int& i)
{
    const std::string_view argument = argv[i];
    for (auto [flag, target] : { std::pair { "--json", &options.json }, std::pair { "--isolated", &options.isolated },
             std::pair { "--help", &options.help }, std::pair { "-h", &options.help } }) {
        if (argument == flag) {
            *target = true;
            return true;
        }
    }
    for (auto [name, target] : { std::pair { "--template", &options.pattern },
             std::pair { "--endpoint", &options.model.endpoint }, std::pair { "--model", &options.model.model } }) {
        if (argument == name || argument.starts_with(std::string(name) + "=")) {
            auto value = valueOf(name, argc, argv, i);
            if (value)
                *target = std::move(*value);
            return value.has_value();
        }
    }
    return false;
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    // The application's model settings are the defaults, so the tool asks the server the
    // application asks.
    const AppSettings settings;
    options.model.endpoint = settings.modelEndpoint();
    options.model.model = settings.modelName();
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (onlyFiles || argument.empty() || argument.front() != '-' || argument == "-")
            options.files.emplace_back(argv[i]);
        else if (argument == "--")
            onlyFiles = true;
        else if (!parseOption(options, argc, argv, i))
            return std::nullopt;
    }
    if (options.files.empty() && !options.help)
        return std::nullopt;
    return options;
}

// Names may hold bytes that are not UTF-8; the line stays valid JSON.
std::string line(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Failure {
    std::string type;
    std::string description;
};

// The JSON form, which the application reads: the error's case and payload.
Failure describe(const SummarizerError& error)
{
    switch (error.errorCase()) {
    case SummarizerError::Case::unsupportedType:
        return { "unsupportedType", "unsupportedType(\"" + error.type() + "\")" };
    case SummarizerError::Case::unreadable:
        return { "unreadable", "unreadable(\"" + error.file().string() + "\")" };
    case SummarizerError::Case::locked:
        return { "locked", "locked(\"" + error.file().string() + "\")" };
    }
    return { error.what(), error.what() };
}

// Whether nothing at all is at the path (not even a link), as with a mistyped name.
bool nothingAt(const std::filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found;
}

// The human form, as a user would say it; the file's name is on the line above. The readers
// see no difference between a missing file and one they cannot read (and judge the type from
// the name first); a user is told that nothing is there.
std::string sayUnreadable(const SummarizerError& error, const std::filesystem::path& file)
{
    if (nothingAt(file))
        return "fichier introuvable";
    switch (error.errorCase()) {
    case SummarizerError::Case::unsupportedType:
        return "type non pris en charge : " + error.type();
    case SummarizerError::Case::unreadable:
        return "fichier illisible";
    case SummarizerError::Case::locked:
        return "fichier verrouillé";
    }
    return error.what();
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

void printHuman(const std::filesystem::path& file, const PipelineOutcome& outcome)
{
    std::cout << file.string() << "\n";
    if (const Proposal* proposal = outcome.asProposal()) {
        char confidence[16];
        std::snprintf(confidence, sizeof confidence, "%.2f", proposal->confidence);
        std::cout << "  nom actuel : " << proposal->originalName() << "\n"
                  << "  nom proposé : " << proposal->fileName() << "\n"
                  << "  titre : " << proposal->title << " (" << rawValue(proposal->source) << ", confiance "
                  << confidence << ")\n"
                  << "  durées : lecture " << seconds(proposal->summarizeSeconds) << ", titre "
                  << seconds(proposal->generateSeconds) << "\n";
    } else {
        std::cout << "  nom actuel : " << file.filename().string() << "\n"
                  << "  aucune proposition : " << outcome.asNothing()->reason << "\n";
    }
}

// The local model when its server answers for this language; otherwise none, and every
// title comes from the fallback. Says which, once, on stderr.
std::shared_ptr<TitleGenerating> modelGenerator(const std::string& locale, const ModelServer::Configuration& configuration)
{
    auto server = std::make_shared<OpenAiModelServer>(configuration);
    std::string reason;
    try {
        reason = FoundationNameGenerator::availability(locale, *server).reason();
    } catch (const std::exception&) {
        reason = text::localized("Modèle indisponible.");
    }
    if (!reason.empty()) {
        std::cerr << "lumaro-propose : titres sans modèle (" << configuration.endpoint << ") : " << reason << std::endl;
        return nullptr;
    }
    std::cerr << "lumaro-propose : modèle " << server->knownModel() << " sur " << configuration.endpoint << std::endl;
    return std::make_shared<FoundationNameGenerator>(locale, std::chrono::seconds(8), std::move(server));
}

void printFailure(const std::filesystem::path& file, const Failure& failure, const std::string& said, bool json)
{
    if (json) {
        std::cout << line(Json { { "file", file.string() },
            { "error", Json { { "type", failure.type }, { "description", failure.description } } } })
                  << std::endl;
    } else {
        std::cout << file.string() << "\n  erreur : " << said << std::endl;
    }
}

// Proposes a name for one file and prints it; false when the file could not be read.
bool proposeFor(const NamingPipeline& pipeline, const std::filesystem::path& file, bool json)
{
    std::optional<PipelineOutcome> outcome;
    try {
        outcome = pipeline.propose(file);
    } catch (const SummarizerError& error) {
        printFailure(file, describe(error), sayUnreadable(error, file), json);
        return false;
    } catch (const std::exception& error) {
        printFailure(file, Failure { "internal", error.what() }, error.what(), json);
        return false;
    }
    if (json) {
        Json object = Json::object();
        object["file"] = file.string();
        const Json coded = outcome->toJson();
        for (const auto& [key, value] : coded.items())
            object[key] = value;
        std::cout << line(object) << std::endl;
    } else {
        printHuman(file, *outcome);
        std::cout.flush();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    if (options->help) {
        std::cout << usage;
        return 0;
    }
    const std::string locale = text::currentLocale();
    std::shared_ptr<const Summarizing> reader;
    if (options->isolated) {
        // The worker's code must not reach this process's memory.
        if (!makeProcessNonDumpable())
            std::cerr << "lumaro-propose: cannot close the process to its worker" << std::endl;
        reader = std::make_shared<const ReaderProcess>();
    }
    const NamingPipeline pipeline(
        modelGenerator(locale, options->model), options->pattern, locale, NamingPolicy { 60, 255 }, reader);

    bool everyFileRead = true;
    for (const auto& file : options->files)
        everyFileRead = proposeFor(pipeline, file, options->json) && everyFileRead;
    return everyFileRead ? 0 : 1;
}
