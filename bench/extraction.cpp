// Extraction benchmark: builds a fixed corpus in a temporary folder, then for each file
// measures our reader (Summarizer::summarize) against the command-line tools that do the
// same essential work with the same libraries. Both sides are programs exec'd fresh (ours is
// this program again, in its --summarize mode) under /usr/bin/time, so wall time and peak
// memory are each program's own. Ours also reports its warm time: the same file read again
// in the same process, without the loading and first-use costs. A row compares only work
// that was done: where the reference found text and our reader gave neither lines nor a
// title, the row prints a failure instead of a ratio. A last row puts lumaro-propose's cold
// run on one small PDF beside pdftotext. Prints one row per file and writes the same as JSON
// next to this program (extraction.json), or to the path given as the first argument.
// LUMARO_BENCH_ONLY=<text> measures only the files whose label holds that text.
#include "extraction/Corpus.h"
#include "extraction/Programs.h"

#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "text/Json.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;
using namespace lumaro;
using bench::Run;

namespace {

const std::vector<std::string> recognitionLanguages { "fr-FR", "en-US" };

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

fs::path self()
{
    std::error_code error;
    const auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path("bench_extraction") : path;
}

// --- our side, in a process of its own ---------------------------------------------------

// What one summary holds, as the child reports it.
Json describe(const ContentSummary& summary)
{
    return { { "lines", summary.lines.size() }, { "letters", summary.letterCount() },
        { "title", summary.documentTitle.has_value() }, { "ocr", summary.textFromOCR },
        { "speech", summary.textFromSpeech } };
}

// The --summarize mode reads the file once and prints one JSON object; the --warm mode then
// reads it again (up to three times, within a few seconds) and adds the median time of those
// reads. Exit status 0 when the file was read.
int summarizeMode(const fs::path& file, bool warmToo)
{
    Json report = Json::object();
    try {
        const Summarizer summarizer(recognitionLanguages);
        const ContentSummary summary = summarizer.summarize(file);
        report["summary"] = describe(summary);
        std::vector<double> warm;
        const auto warmStart = std::chrono::steady_clock::now();
        while (warmToo && warm.size() < 3 && (warm.empty() || since(warmStart) < 3.0)) {
            const auto start = std::chrono::steady_clock::now();
            (void)summarizer.summarize(file);
            warm.push_back(since(start));
        }
        std::sort(warm.begin(), warm.end());
        if (!warm.empty())
            report["warmSeconds"] = warm[warm.size() / 2];
    } catch (const SummarizerError& error) {
        report["error"] = std::string("SummarizerError.") + error.what() + (error.type().empty() ? "" : " (" + error.type() + ")");
    } catch (const std::exception& error) {
        report["error"] = error.what();
    }
    std::cout << report.dump() << std::endl;
    return report.contains("error") ? 1 : 0;
}

struct Ours {
    Run run;
    std::optional<double> warmSeconds;
    bool content = false; // lines or a title
    std::string note;
};

Ours measureOurs(const fs::path& file, const fs::path& folder)
{
    Ours ours;
    // The whole process, cold, for the time and memory; warm reads in a second process, so
    // that they add nothing to the first one's figures.
    ours.run = bench::runProgram({ self().string(), "--summarize", file.string() }, folder);
    try {
        const Json warm = Json::parse(bench::runProgram({ self().string(), "--warm", file.string() }, folder).output);
        if (warm.contains("warmSeconds"))
            ours.warmSeconds = warm["warmSeconds"].get<double>();
    } catch (const std::exception&) {
        ours.warmSeconds.reset();
    }
    try {
        const Json report = Json::parse(ours.run.output);
        if (report.contains("error")) {
            ours.note = report["error"].get<std::string>();
        } else {
            const Json& summary = report["summary"];
            ours.content = summary["lines"].get<std::size_t>() > 0 || summary["title"].get<bool>();
            ours.note = std::to_string(summary["lines"].get<std::size_t>()) + " lines, "
                + std::to_string(summary["letters"].get<std::size_t>()) + " letters"
                + (summary["title"].get<bool>() ? ", title" : "") + (summary["ocr"].get<bool>() ? ", OCR" : "")
                + (summary["speech"].get<bool>() ? ", speech" : "");
        }
    } catch (const std::exception&) {
        ours.note = ours.run.ok ? "no report" : ours.run.note;
    }
    return ours;
}

// The reference tools' data files are read once before measuring, so that neither side
// pays for the first read from disk.
void warmCaches()
{
    for (const fs::path& folder : { fs::path("/usr/share/tesseract-ocr"), fs::path(bench::sphinxModels) }) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file())
                (void)bench::readBytes(it->path());
    }
}

fs::path outputPath(int argc, char** argv)
{
    if (argc > 1)
        return argv[1];
    std::error_code error;
    const auto self = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::current_path() : self.parent_path()) / "extraction.json";
}

// One corpus file through our reader and through the reference programs, printed as a
// row and returned for the report.
Json compareItem(const bench::Item& item, const fs::path& folder)
{
    const Run reference = bench::runPrograms(item.reference, folder);
    const bool referenceFound = reference.ok && bench::hasText(reference.output);
    const Ours ours = measureOurs(item.file, folder);
    // A ratio only when both sides did their work: our reader read the file, and gave
    // content wherever the reference found text.
    const bool failed = !ours.run.ok || (referenceFound && !ours.content);
    const bool compared = !failed && reference.ok && reference.seconds > 0;
    const double ratio = compared ? ours.run.seconds / reference.seconds : 0;
    const std::string verdict = failed ? "FAILED"
        : compared ? (std::ostringstream() << std::fixed << std::setprecision(2) << ratio).str() : "-";
    const std::string why = failed && ours.run.ok ? "; no content where the reference found text" : "";
    std::printf("%-28s %9.3f %9s %9.1f %9.3f %9.1f %7s  %s%s%s\n", item.name.c_str(), ours.run.seconds,
        ours.warmSeconds ? (std::ostringstream() << std::fixed << std::setprecision(4) << *ours.warmSeconds).str().c_str() : "-",
        ours.run.peakKiB / 1024.0, reference.seconds, reference.peakKiB / 1024.0, verdict.c_str(), ours.note.c_str(),
        why.c_str(), reference.ok ? "" : ("; reference: " + reference.note).c_str());
    std::fflush(stdout);

    Json commands = Json::array();
    for (const auto& command : item.reference) {
        std::string line;
        for (const auto& arg : command)
            line += (line.empty() ? "" : " ") + (arg.starts_with(folder.string()) ? fs::path(arg).filename().string() : arg);
        commands.push_back(line);
    }
    Json row = Json::object();
    row["file"] = item.name;
    row["name"] = item.file.filename().string();
    row["bytes"] = fs::file_size(item.file);
    row["ours"] = { { "seconds", ours.run.seconds }, { "warmSeconds", ours.warmSeconds ? Json(*ours.warmSeconds) : Json(nullptr) },
        { "peakKiB", ours.run.peakKiB }, { "ok", ours.run.ok }, { "content", ours.content }, { "result", ours.note } };
    row["reference"] = { { "seconds", reference.seconds }, { "peakKiB", reference.peakKiB }, { "ok", reference.ok },
        { "content", referenceFound }, { "commands", commands } };
    row["failed"] = failed;
    row["ratio"] = compared ? Json(ratio) : Json(nullptr);
    return row;
}

// The whole tool, cold, on one small file: what a user's first file costs, loading included.
Json proposeCold([[maybe_unused]] const fs::path& folder, [[maybe_unused]] const char* only)
{
#ifdef LUMARO_PROPOSE_TOOL
    if (only == nullptr || std::string("lumaro-propose").find(only) != std::string::npos) {
        const fs::path pdf = folder / "one-page.pdf";
        const Run tool = bench::runProgram({ LUMARO_PROPOSE_TOOL, "--json", pdf.string() }, folder);
        const Run text = bench::runProgram({ "pdftotext", "-f", "1", "-l", "1", pdf.string(), "-" }, folder);
        const bool proposed = tool.output.find("\"proposal\"") != std::string::npos
            || tool.output.find("\"nothing\"") != std::string::npos;
        std::printf("lumaro-propose, cold, one-page PDF: %.3f s, %.1f MiB%s; pdftotext: %.3f s, %.1f MiB\n",
            tool.seconds, tool.peakKiB / 1024.0, proposed ? "" : " (FAILED: no outcome)", text.seconds,
            text.peakKiB / 1024.0);
        return { { "seconds", tool.seconds }, { "peakKiB", tool.peakKiB }, { "ok", tool.ok && proposed },
            { "pdftotextSeconds", text.seconds }, { "pdftotextPeakKiB", text.peakKiB } };
    }
#endif
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::string_view(argv[1]) == "--summarize" || std::string_view(argv[1]) == "--warm"))
        return summarizeMode(argv[2], std::string_view(argv[1]) == "--warm");
    if (argc == 2 && std::string_view(argv[1]) == "--startup") {
        const Summarizer summarizer(recognitionLanguages);
        return Summarizer::canSummarize("startup.txt") ? 0 : 1;
    }

    // Tesseract's OpenMP threads spin against each other and any other load; one thread on
    // both sides keeps the comparison about the work itself. An explicit setting is kept.
    setenv("OMP_THREAD_LIMIT", "1", 0);
    std::string pattern = (fs::temp_directory_path() / "lumaro-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    std::cout << "building the corpus in " << folder.string() << " (OMP_THREAD_LIMIT=" << std::getenv("OMP_THREAD_LIMIT")
              << ")" << std::endl;
    const auto items = bench::buildCorpus(folder);
    warmCaches();

    // What every measurement of ours starts with: a fresh process, the router and its type
    // tables, no file.
    const Run startup = bench::runProgram({ self().string(), "--startup" }, folder);
    std::printf("start-up of our side (router and type tables, no file): %.3f s, %.1f MiB\n", startup.seconds,
        startup.peakKiB / 1024.0);

    Json rows = Json::array();
    std::printf("%-28s %9s %9s %9s %9s %9s %7s  %s\n", "file", "ours (s)", "warm (s)", "ours MiB", "ref (s)", "ref MiB",
        "ratio", "our reader");
    const char* only = std::getenv("LUMARO_BENCH_ONLY");
    for (const auto& item : items) {
        if (only != nullptr && item.name.find(only) == std::string::npos)
            continue;
        rows.push_back(compareItem(item, folder));
    }

    const Json propose = proposeCold(folder, only);

    const fs::path output = outputPath(argc, argv);
    Json report = Json::object();
    report["ompThreadLimit"] = std::getenv("OMP_THREAD_LIMIT");
    report["startup"] = { { "seconds", startup.seconds }, { "peakKiB", startup.peakKiB } };
    report["files"] = std::move(rows);
    report["proposeCold"] = propose;
    std::ofstream(output) << report.dump(2) << '\n';
    std::cout << "written to " << output.string() << std::endl;
    // LUMARO_BENCH_KEEP keeps the corpus for a look at the files.
    if (std::getenv("LUMARO_BENCH_KEEP") == nullptr) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    return 0;
}
