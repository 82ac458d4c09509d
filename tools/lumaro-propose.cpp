// lumaro-propose [--template PATTERN] [--json] [--isolated] FILE...
//
// Runs the naming pipeline on each file, without renaming or marking anything, and prints
// what it would propose. With --json, one object per file per line, the form the application
// reads from this helper: {"file": path, "proposal": {...}}, {"file": path, "nothing":
// {"reason": ..., "summary": {...}}} or {"file": path, "error": {"type": ..., "description":
// ...}}. A file that cannot be read prints its error and the others go on; the exit status is
// 0 when every file was read, 1 otherwise, 2 for a wrong command line. With --isolated, files
// are read by the confined worker (lumaro-reader), so that a suspicious file is tried safely.

#include "extraction/SummarizerError.h"
#include "files/NamingPipeline.h"
#include "naming/FoundationNameGenerator.h"
#include "platform/OpenAiModelServer.h"
#include "platform/ReaderProcess.h"
#include "text/Dates.h"
#include "text/Json.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace lumaro;

struct Options {
    std::string pattern { NameTemplate::defaultPattern };
    bool json = false;
    bool isolated = false;
    std::vector<std::filesystem::path> files;
};

constexpr std::string_view usage = "usage: lumaro-propose [--template PATTERN] [--json] [--isolated] FILE...\n";

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (onlyFiles || argument.empty() || argument.front() != '-' || argument == "-") {
            options.files.emplace_back(argv[i]);
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--isolated") {
            options.isolated = true;
        } else if (argument == "--template" && i + 1 < argc) {
            options.pattern = argv[++i];
        } else if (argument.starts_with("--template=")) {
            options.pattern = std::string(argument.substr(std::string_view("--template=").size()));
        } else {
            return std::nullopt;
        }
    }
    if (options.files.empty())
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
// title comes from the fallback.
std::shared_ptr<TitleGenerating> modelGenerator(const std::string& locale)
{
    auto server = std::make_shared<OpenAiModelServer>(ModelServer::Configuration {});
    try {
        if (!FoundationNameGenerator::availability(locale, *server).isAvailable())
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return std::make_shared<FoundationNameGenerator>(locale, std::chrono::seconds(8), std::move(server));
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    const std::string locale = text::currentLocale();
    std::shared_ptr<const Summarizing> reader;
    if (options->isolated)
        reader = std::make_shared<const ReaderProcess>();
    const NamingPipeline pipeline(modelGenerator(locale), options->pattern, locale, NamingPolicy { 60, 255 }, reader);

    bool everyFileRead = true;
    for (const auto& file : options->files) {
        std::optional<Failure> failure;
        std::optional<PipelineOutcome> outcome;
        try {
            outcome = pipeline.propose(file);
        } catch (const SummarizerError& error) {
            failure = describe(error);
        } catch (const std::exception& error) {
            failure = Failure { "internal", error.what() };
        }
        if (failure) {
            everyFileRead = false;
            if (options->json) {
                std::cout << line(Json { { "file", file.string() },
                    { "error", Json { { "type", failure->type }, { "description", failure->description } } } })
                          << std::endl;
            } else {
                std::cout << file.string() << "\n  erreur : " << failure->description << std::endl;
            }
            continue;
        }
        if (options->json) {
            Json json = Json::object();
            json["file"] = file.string();
            const Json coded = outcome->toJson();
            for (const auto& [key, value] : coded.items())
                json[key] = value;
            std::cout << line(json) << std::endl;
        } else {
            printHuman(file, *outcome);
            std::cout.flush();
        }
    }
    return everyFileRead ? 0 : 1;
}
