// The naming pipeline over a generated folder of 1,000 small mixed files (text, Markdown,
// HTML, e-mail, DOCX, text PDF; another count as the second argument) with the fallback
// title, read in-process and then through the confined reading worker in the same run: files
// per second of each, side by side, and the peak memory of each process (this one, and the
// worker), printed and written as JSON (to the path given, else pipeline.json next to the
// program). The goal is isolated reading at 90% or more of in-process reading, since the
// worker keeps its engines warm; both runs must give the same outcomes, or the measurement is
// void and the program fails.

#include "extraction/ReaderProcess.h"
#include "files/NamingPipeline.h"
#include "platform/ContinuousClock.h"
#include "text/Json.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace lumaro;
namespace fs = std::filesystem;

// Set at most once, in main, before the files are generated; Measure::filesPerSecond and print
// both read it, so it has to match the number of files measured.
int fileCount = 1000;

const std::array<const char*, 8> subjects = { "Facture d'électricité", "Compte rendu de réunion",
    "Bulletin de salaire", "Devis de travaux", "Relevé de compte", "Invitation au séminaire",
    "Programme du voyage", "Contrat de location" };

// Text that depends only on i, so each run of the benchmark reads the same content. For i = 12 the
// subject is entry 12 % 8 = 4, "Relevé de compte", followed by numéro 12 and an amount of 112,00
// EUR.
std::string paragraph(int i)
{
    return std::string(subjects[static_cast<std::size_t>(i) % subjects.size()]) + " numéro " + std::to_string(i)
        + "\nMadame, Monsieur, veuillez trouver ci-joint le document demandé.\nMontant : "
        + std::to_string(100 + i) + ",00 EUR\nFait à Lyon, le 12/03/2026\n";
}

void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Bitwise CRC-32 as ZIP uses it, without a table: the register starts with all bits set and is
// inverted at the end.
std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, whatever the machine's own byte order: 0x4b50 is written as 50 4b, the letters
// PK.
void put16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A ZIP archive with stored entries.
std::string zip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // out receives each local header with its data, while directory collects the matching central
    // records; these can only follow the last entry, so they are built alongside and appended at
    // the end.
    std::string out;
    std::string directory;
    for (const auto& [name, data] : entries) {
        // Taken before the local header is written, since the central record must point at the
        // header's first byte. The first entry gets 0; the second gets 30 header bytes plus the
        // first entry's name and data lengths.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        put32(out, 0x04034b50);
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
        // The size is written twice, as compressed and uncompressed size, which are equal because
        // the data is stored as it is.
        put32(out, crc), put32(out, size), put32(out, size);
        put16(out, static_cast<std::uint32_t>(name.size())), put16(out, 0);
        out += name;
        out += data;
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0);
        put16(directory, 0), put16(directory, 0);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(name.size()));
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    // Has to be read before the directory is appended, as the end record gives the position where
    // the directory starts.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size())), put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// The smallest package needed here: a content type list naming the main part, and that part with
// three paragraphs.
std::string docx(int i)
{
    std::string body;
    // The lines go into the XML unescaped, so they must stay free of < and &.
    for (const auto& line : { std::string(subjects[static_cast<std::size_t>(i) % subjects.size()]),
             std::string("Document numéro ") + std::to_string(i), std::string("Veuillez trouver le détail ci-dessous.") })
        body += "<w:p><w:r><w:t>" + line + "</w:t></w:r></w:p>";
    return zip({
        { "[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
            "wordprocessingml.document.main+xml\"/></Types>" },
        { "word/document.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
            "wordprocessingml/2006/main\"><w:body>"
                + body + "</w:body></w:document>" },
    });
}

// A one-page PDF with its text in a Helvetica content stream (ASCII only).
std::string pdf(int i)
{
    // The text sits in PDF string literals, so any parentheses added to it would have to be
    // balanced or escaped.
    const std::string stream = "BT /F1 18 Tf 72 760 Td (Bulletin de salaire " + std::to_string(i)
        + ") Tj 0 -28 Td (Periode : octobre 2026) Tj ET";
    // Object numbers are positions in this list plus one, and references such as "5 0 R" are
    // written by hand, so reordering the list breaks them. /Length is taken from the finished
    // stream and excludes the line breaks around it.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        // Recorded before the object is appended, because the cross-reference table needs the byte
        // where "n 0 obj" begins. The first object follows the nine bytes of the header line, so
        // its offset is 9.
        offsets.push_back(out.size());
        out += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The table has one entry more than there are objects, for the free object 0: five objects
    // give "0 6", and the same 6 as /Size in the trailer.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char entry[32];
        // Each entry must be exactly 20 bytes, since readers find entries by multiplication; the
        // space before the line feed makes up the two-byte line ending. Offset 9 gives "0000000009
        // 00000 n ".
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Writes file i and returns its path. The format cycles through six kinds by i % 6, so 1,000 files
// give 167 each of txt, md, html and eml, and 166 each of docx and pdf. A new kind also needs
// adding to the extension lists in print and main.
fs::path generate(const fs::path& folder, int i)
{
    const std::string stem = "fichier" + std::to_string(i);
    switch (i % 6) {
    case 0:
        write(folder / (stem + ".txt"), paragraph(i));
        return folder / (stem + ".txt");
    case 1:
        write(folder / (stem + ".md"), "# " + paragraph(i));
        return folder / (stem + ".md");
    case 2:
        write(folder / (stem + ".html"), "<html><head><title>" + std::string(subjects[static_cast<std::size_t>(i) % subjects.size()])
                + "</title></head><body><p>" + paragraph(i) + "</p></body></html>");
        return folder / (stem + ".html");
    case 3:
        // The empty line made by the double CRLF ends the headers; what follows it is the body.
        write(folder / (stem + ".eml"), "From: Alice <alice@example.org>\r\nSubject: "
                + std::string(subjects[static_cast<std::size_t>(i) % subjects.size()])
                + "\r\nDate: Mon, 2 Mar 2026 09:30:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + paragraph(i));
        return folder / (stem + ".eml");
    case 4:
        write(folder / (stem + ".docx"), docx(i));
        return folder / (stem + ".docx");
    default:
        write(folder / (stem + ".pdf"), pdf(i));
        return folder / (stem + ".pdf");
    }
}

// A high-water mark in KiB on Linux that never falls, so the moment of the call decides which work
// it covers.
long peakMemoryKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The worker's own high-water mark. Not its rusage: a child started by posix_spawn inherits
// the parent's peak at exec, which would hide the worker's.
long workerPeakMemoryKiB(pid_t worker)
{
    std::ifstream status("/proc/" + std::to_string(worker) + "/status");
    for (std::string line; std::getline(status, line);) {
        // substr(6) drops "VmHWM:", and stol skips the blanks and stops at the unit: "VmHWM:
        // 5120 kB" gives 5120. Without such a line the result is 0.
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return 0;
}

// Result of one pass over the files. The maps count files by extension without the dot, and each
// timed file adds one to exactly one of them.
struct Measure {
    double seconds = 0;
    std::map<std::string, int> proposals, nothing, failures;
    // Failed files count too, as the total is fileCount and not the number of proposals.
    [[nodiscard]] double filesPerSecond() const { return fileCount / seconds; }
    [[nodiscard]] Json toJson() const
    {
        return Json { { "seconds", seconds }, { "filesPerSecond", filesPerSecond() }, { "proposals", proposals },
            { "nothing", nothing }, { "failures", failures } };
    }
};

// The steady state is measured: one file read before the clock starts brings up the engines
// (and the worker, in the isolated run).
Measure measure(const NamingPipeline& pipeline, const std::vector<fs::path>& files)
{
    // A failure here is ignored because the same file is read again in the timed loop, where its
    // outcome is counted.
    try {
        (void)pipeline.propose(files.front());
    } catch (const std::exception&) {
    }
    Measure result;
    const auto start = ContinuousClock::now();
    for (const auto& file : files) {
        // Drops the leading dot; substr would throw for a file without an extension, which
        // generate does not make.
        const std::string extension = file.extension().string().substr(1);
        try {
            const auto outcome = pipeline.propose(file);
            // The conditional picks one of the two maps by reference, so the increment lands in
            // the result itself.
            ++(outcome.asProposal() ? result.proposals : result.nothing)[extension];
        } catch (const std::exception&) {
            // An exception counts as an outcome, so one bad file does not end the run and its time
            // stays in the total.
            ++result.failures[extension];
        }
    }
    result.seconds = std::chrono::duration<double>(ContinuousClock::now() - start).count();
    return result;
}

// Uses at(), which throws for an absent key, so main must fill in the zero counts first.
void print(const char* name, const Measure& run, long peakKiB)
{
    std::printf("%-10s %d files in %.2f s, %.1f files/s, peak memory %.1f MiB\n", name, fileCount, run.seconds,
        run.filesPerSecond(), static_cast<double>(peakKiB) / 1024.0);
    for (const char* extension : { "txt", "md", "html", "eml", "docx", "pdf" }) {
        std::printf("  %-5s proposals %4d  nothing %4d  failures %4d\n", extension, run.proposals.at(extension),
            run.nothing.at(extension), run.failures.at(extension));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path output = argc > 1 ? fs::path(argv[1]) : fs::path(argv[0]).parent_path() / "pipeline.json";
    // At least one file, because measure reads files.front(); atoi turns text that is no number
    // into 0, which becomes 1 here.
    if (argc > 2)
        fileCount = std::max(1, std::atoi(argv[2]));
    const fs::path folder = fs::temp_directory_path() / ("lumaro-bench-pipeline-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (int i = 0; i < fileCount; ++i)
        files.push_back(generate(folder, i));

    const std::string pattern(NameTemplate::defaultPattern);
    // Both pipelines get the same pattern, locale and policy, so the reader is the only difference
    // between the two runs.
    const NamingPipeline inProcess(nullptr, pattern, "fr_FR", NamingPolicy { 60, 255 });
    Measure local = measure(inProcess, files);
    // Read before the isolated run starts, so that nothing done for that run can raise the figure.
    const long localPeak = peakMemoryKiB();

    Measure isolated;
    long workerPeak = 0;
    {
        // The reader lives in this block so that it is still held when the worker's id is asked
        // for: the worker's memory figures can be read from /proc only while that process exists.
        auto reader = std::make_shared<const ReaderProcess>();
        const NamingPipeline throughWorker(nullptr, pattern, "fr_FR", NamingPolicy { 60, 255 }, reader);
        isolated = measure(throughWorker, files);
        if (const auto worker = reader->workerId())
            workerPeak = workerPeakMemoryKiB(*worker);
    }
    fs::remove_all(folder);

    // Gives each map an entry for all six extensions, zero where nothing was counted. print relies
    // on it, for instance when fewer than six files were asked for or no file failed, and the JSON
    // then shows the zeros too.
    for (const char* extension : { "txt", "md", "html", "eml", "docx", "pdf" }) {
        for (auto* counts : { &local.proposals, &local.nothing, &local.failures, &isolated.proposals, &isolated.nothing,
                 &isolated.failures })
            (void)(*counts)[extension];
    }
    // Compares the counts per extension and outcome, not the proposed names themselves.
    const bool sameOutcomes = local.proposals == isolated.proposals && local.nothing == isolated.nothing
        && local.failures == isolated.failures;
    // Both runs cover the same number of files, so this equals local seconds divided by isolated
    // seconds: 10 s against 12.5 s gives 0.80. The goal is only printed; missing it does not
    // change the exit status.
    const double ratio = isolated.filesPerSecond() / local.filesPerSecond();

    Json result = Json::object();
    // The top-level figures are those of the in-process run; the other run is nested under
    // "isolated".
    result["benchmark"] = "pipeline";
    result["files"] = fileCount;
    result["seconds"] = local.seconds;
    result["filesPerSecond"] = local.filesPerSecond();
    result["peakMemoryKiB"] = localPeak;
    result["proposals"] = local.proposals;
    result["nothing"] = local.nothing;
    result["failures"] = local.failures;
    result["isolated"] = isolated.toJson();
    result["isolated"]["workerPeakMemoryKiB"] = workerPeak;
    // Measured after both runs, so it also covers the in-process reading and cannot be lower than
    // peakMemoryKiB.
    result["isolated"]["clientPeakMemoryKiB"] = peakMemoryKiB();
    result["isolatedRatio"] = ratio;

    print("in-process", local, localPeak);
    print("isolated", isolated, workerPeak);
    std::printf("  (this process after both runs: peak memory %.1f MiB)\n", static_cast<double>(peakMemoryKiB()) / 1024.0);
    std::printf("isolated / in-process: %.2f (goal 0.90 or more)%s\n", ratio,
        sameOutcomes ? "" : "; OUTCOMES DIFFER, the measurement is void");
    std::ofstream(output) << result.dump(2) << "\n";
    std::printf("written to %s\n", output.string().c_str());
    return sameOutcomes && !isolated.proposals.empty() ? 0 : 1;
}
