// Extraction benchmark: builds a fixed corpus in a temporary folder, then for each file
// measures our reader (Summarizer::summarize) against the command-line tools that do the
// same essential work with the same libraries. Each measurement runs in a child process of
// its own, so wall time and peak memory (the child's getrusage) cover exactly that work.
// Prints one row per file and writes the same as JSON next to this program
// (extraction.json), or to the path given as the first argument. LUMARO_BENCH_ONLY=<text>
// measures only the files whose label holds that text.
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "text/Json.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lumaro;

namespace {

const std::vector<std::string> recognitionLanguages { "fr-FR", "en-US" };
const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string sphinxModels = "/usr/share/pocketsphinx/model/en-us";

// --- measuring ------------------------------------------------------------------------

struct Measure {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
    std::string note; // what our reader found, or why a step failed
};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs work() in a child; its exit status says whether it succeeded, and what it writes to
// the descriptor it is given comes back as the note.
Measure inChild(const std::function<bool(int)>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return Measure { .note = "pipe failed" };
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return Measure { .note = "fork failed" };
    if (pid == 0) {
        close(pipeEnds[0]);
        bool ok = false;
        try {
            ok = work(pipeEnds[1]);
        } catch (...) {
            ok = false;
        }
        _exit(ok ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string note;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        note.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    Measure measure;
    measure.seconds = since(start);
    measure.peakKiB = usage.ru_maxrss;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    measure.note = note;
    return measure;
}

void writeNote(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// A program run without a shell; its output goes to the file given, else nowhere.
Measure runTool(const std::vector<std::string>& argv, const fs::path& output = "/dev/null")
{
    return inChild([&](int) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (out < 0 || null < 0)
            return false;
        dup2(null, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
        return false;
    });
}

// Several tools in a row: times add up, the peak is the largest.
Measure runTools(const std::vector<std::vector<std::string>>& commands)
{
    Measure total;
    total.ok = true;
    for (const auto& command : commands) {
        const Measure one = runTool(command);
        total.seconds += one.seconds;
        total.peakKiB = std::max(total.peakKiB, one.peakKiB);
        if (!one.ok) {
            total.ok = false;
            total.note = command.front() + " failed";
        }
    }
    return total;
}

Measure measureOurs(const fs::path& file)
{
    return inChild([&](int fd) {
        try {
            const ContentSummary summary = Summarizer(recognitionLanguages).summarize(file);
            writeNote(fd, std::to_string(summary.lines.size()) + " lines, " + std::to_string(summary.letterCount())
                    + " letters" + (summary.textFromOCR ? ", OCR" : "") + (summary.textFromSpeech ? ", speech" : ""));
            return true;
        } catch (const SummarizerError& error) {
            writeNote(fd, std::string("SummarizerError.") + error.what()
                    + (error.type().empty() ? "" : " (" + error.type() + ")"));
        } catch (const std::exception& error) {
            writeNote(fd, error.what());
        }
        return false;
    });
}

// --- corpus ---------------------------------------------------------------------------

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

void mustRun(const std::vector<std::string>& argv)
{
    if (!runTool(argv).ok) {
        std::cerr << "corpus: " << argv.front() << " failed\n";
        std::exit(1);
    }
}

const std::vector<std::string>& prose()
{
    static const std::vector<std::string> lines {
        "Quarterly report of the regional water authority",
        "The board met on the fifth of March to review the budget for the coming year.",
        "Revenue from water sales rose by four percent while maintenance costs stayed flat.",
        "Three pumping stations will be renovated before the summer season begins.",
        "The new billing system reduced late payments and improved customer satisfaction.",
        "Investments in leak detection saved an estimated two million litres per day.",
        "Staff training continued with sessions on safety, quality and data protection.",
        "The audit committee recommends approval of the accounts as presented.",
    };
    return lines;
}

std::string pdfEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A PDF whose pages are given as content streams, with the objects they use.
struct PdfWriter {
    std::vector<std::string> objects; // bodies; object n is objects[n - 1]

    int add(std::string body)
    {
        objects.push_back(std::move(body));
        return static_cast<int>(objects.size());
    }
    static std::string stream(const std::string& dictionary, const std::string& data)
    {
        return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }
    std::string build(const std::vector<std::pair<std::string, std::string>>& pages, const std::string& title)
    {
        const int pagesObject = add("");
        const int catalog = add("<< /Type /Catalog /Pages " + std::to_string(pagesObject) + " 0 R >>");
        const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        const int info = add("<< /Title (" + pdfEscaped(title) + ") /CreationDate (D:20260305100000+01'00') >>");
        std::string kids;
        for (const auto& [resources, content] : pages) {
            const int contents = add(stream("", content));
            const int page = add("<< /Type /Page /Parent " + std::to_string(pagesObject) + " 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 "
                + std::to_string(font) + " 0 R >> " + resources + " >> /Contents " + std::to_string(contents) + " 0 R >>");
            kids += std::to_string(page) + " 0 R ";
        }
        objects[static_cast<std::size_t>(pagesObject - 1)]
            = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(catalog)
            + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }
};

std::string textPage(int number)
{
    std::string content = "BT /F1 11 Tf 56 780 Td 15 TL\n";
    for (int i = 0; i < 45; ++i) {
        const auto& line = prose()[static_cast<std::size_t>(i) % prose().size()];
        content += "(" + pdfEscaped(i == 0 ? line + " - page " + std::to_string(number) : line) + ") Tj T*\n";
    }
    return content + "ET";
}

std::string textPdf(int pageCount)
{
    PdfWriter writer;
    std::vector<std::pair<std::string, std::string>> pages;
    for (int i = 1; i <= pageCount; ++i)
        pages.emplace_back("", textPage(i));
    return writer.build(pages, "Quarterly report");
}

// One page that is only a picture of text, as a scanner makes it.
std::string scannedPdf(const fs::path& jpeg, int width, int height)
{
    PdfWriter writer;
    const int image = writer.add(PdfWriter::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width)
            + " /Height " + std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
        readBytes(jpeg)));
    return writer.build({ { "/XObject << /Im1 " + std::to_string(image) + " 0 R >>", "q 595 0 0 842 0 0 cm /Im1 Do Q" } },
        "");
}

std::uint32_t crc32(const std::string& bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFU;
    for (unsigned char b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

// A ZIP archive of stored entries, which every reader (and unzip) takes.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    const auto u16 = [](std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF); out += static_cast<char>(v >> 8 & 0xFF); };
    const auto u32 = [&](std::string& out, std::uint32_t v) { u16(out, v & 0xFFFF); u16(out, v >> 16); };
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        u32(out, 0x04034b50); u16(out, 20); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x5A21);
        u32(out, crc); u32(out, size); u32(out, size); u16(out, static_cast<unsigned>(name.size())); u16(out, 0);
        out += name + data;
        u32(directory, 0x02014b50); u16(directory, 20); u16(directory, 20); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u16(directory, 0x5A21); u32(directory, crc); u32(directory, size); u32(directory, size);
        u16(directory, static_cast<unsigned>(name.size())); u16(directory, 0); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u32(directory, 0); u32(directory, offset);
        directory += name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0);
    u16(out, static_cast<unsigned>(entries.size())); u16(out, static_cast<unsigned>(entries.size()));
    u32(out, static_cast<std::uint32_t>(directory.size())); u32(out, directoryOffset); u16(out, 0);
    return out;
}

const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string coreXml(const std::string& title)
{
    return xmlDeclaration
        + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>"
        + title + "</dc:title><dc:creator>Jeanne Martin</dc:creator>"
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-03-05T10:00:00Z</dcterms:created></cp:coreProperties>";
}

std::string docx()
{
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">"
            + prose()[static_cast<std::size_t>(i) % prose().size()] + "</w:t></w:r></w:p>";
    return zipArchive({
        { "[Content_Types].xml", xmlDeclaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>" },
        { "word/document.xml", xmlDeclaration + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body + "<w:sectPr/></w:body></w:document>" },
        { "docProps/core.xml", coreXml("Quarterly report") },
    });
}

std::string xlsx()
{
    std::string strings, rows;
    for (int i = 0; i < 8; ++i)
        strings += "<si><t>" + prose()[static_cast<std::size_t>(i)].substr(0, 24) + "</t></si>";
    for (int r = 1; r <= 500; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>" + std::to_string(r % 8)
            + "</v></c><c r=\"B" + std::to_string(r) + "\"><v>" + std::to_string(r * 37 % 1000) + "</v></c></row>";
    }
    return zipArchive({
        { "[Content_Types].xml", xmlDeclaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>" },
        { "xl/workbook.xml", xmlDeclaration + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets><sheet name=\"Budget\" sheetId=\"1\"/></sheets></workbook>" },
        { "xl/sharedStrings.xml", xmlDeclaration + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + strings + "</sst>" },
        { "xl/worksheets/sheet1.xml", xmlDeclaration + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows + "</sheetData></worksheet>" },
        { "docProps/core.xml", coreXml("Budget 2026") },
    });
}

std::string pptx()
{
    std::vector<std::pair<std::string, std::string>> entries {
        { "[Content_Types].xml", xmlDeclaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>" },
        { "docProps/core.xml", coreXml("Board meeting") },
    };
    for (int s = 1; s <= 12; ++s) {
        std::string paragraphs;
        for (int i = 0; i < 4; ++i)
            paragraphs += "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + prose()[static_cast<std::size_t>(s + i) % prose().size()] + "</a:t></a:r></a:p>";
        entries.emplace_back("ppt/slides/slide" + std::to_string(s) + ".xml",
            xmlDeclaration + "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree><p:sp><p:txBody>"
                + paragraphs + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>");
    }
    return zipArchive(entries);
}

std::string eml()
{
    std::string body, attachment;
    for (int i = 0; i < 30; ++i)
        body += prose()[static_cast<std::size_t>(i) % prose().size()] + "\r\n";
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int line = 0; line < 2000; ++line) {
        for (int i = 0; i < 76; ++i)
            attachment += alphabet[(line * 7 + i * 13) % 64];
        attachment += "\r\n";
    }
    return "From: Jeanne Martin <jeanne.martin@example.fr>\r\nTo: board@example.fr\r\n"
           "Subject: =?UTF-8?Q?Rapport_trimestriel_=E2=80=93_mars?=\r\nDate: Thu, 5 Mar 2026 10:00:00 +0100\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
           "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
           "--inner\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + body + "--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>" + body
        + "</p></body></html>\r\n--inner--\r\n--outer\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\n"
          "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + attachment + "--outer--\r\n";
}

std::string joinedProse(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? "\n" : "") + prose()[static_cast<std::size_t>(i) % prose().size()];
    return out;
}

struct Item {
    std::string name;
    fs::path file;
    std::vector<std::vector<std::string>> reference;
};

std::vector<std::vector<std::string>> tesseractOn(const fs::path& image)
{
    return { { "tesseract", image.string(), "-", "-l", "fra+eng" } };
}

std::vector<std::vector<std::string>> speechReference(const fs::path& media, const fs::path& folder)
{
    const fs::path wav = folder / (media.stem().string() + "-first-minute.wav");
    return {
        { "ffprobe", "-v", "error", "-show_format", "-show_streams", media.string() },
        { "ffmpeg", "-y", "-loglevel", "error", "-t", "60", "-i", media.string(), "-ac", "1", "-ar", "16000", wav.string() },
        { "pocketsphinx_continuous", "-infile", wav.string(), "-hmm", sphinxModels + "/en-us", "-lm",
            sphinxModels + "/en-us.lm.bin", "-dict", sphinxModels + "/cmudict-en-us.dict", "-logfn", "/dev/null" },
    };
}

std::vector<Item> buildCorpus(const fs::path& folder)
{
    std::vector<Item> items;
    const auto at = [&](const std::string& name) { return folder / name; };

    writeBytes(at("one-page.pdf"), textPdf(1));
    items.push_back({ "one-page text PDF", at("one-page.pdf"),
        { { "pdftotext", "-f", "1", "-l", "1", at("one-page.pdf").string(), "-" } } });
    writeBytes(at("twenty-pages.pdf"), textPdf(20));
    items.push_back({ "20-page text PDF", at("twenty-pages.pdf"),
        { { "pdftotext", "-f", "1", "-l", "1", at("twenty-pages.pdf").string(), "-" } } });

    // A4 at 200 dpi, grey, slightly noisy.
    mustRun({ "convert", "-size", "1654x2339", "xc:white", "-font", font, "-pointsize", "34", "-fill", "black",
        "-annotate", "+140+260", joinedProse(24), "-attenuate", "0.2", "+noise", "Gaussian", "-colorspace", "Gray",
        "-type", "Grayscale", "-quality", "85", at("scan.jpg").string() });
    writeBytes(at("scanned-page.pdf"), scannedPdf(at("scan.jpg"), 1654, 2339));
    items.push_back({ "scanned page (PDF)", at("scanned-page.pdf"),
        { { "pdftotext", "-f", "1", "-l", "1", at("scanned-page.pdf").string(), "-" },
            { "pdftoppm", "-f", "1", "-l", "1", "-scale-to", "2200", "-png", at("scanned-page.pdf").string(), at("scanned-render").string() },
            { "tesseract", at("scanned-render-1.png").string(), "-", "-l", "fra+eng" } } });

    mustRun({ "convert", "-size", "1920x1080", "xc:#f2f2f2", "-fill", "#202020", "-font", font, "-pointsize", "24",
        "-annotate", "+60+80", joinedProse(30), "-fill", "#3465a4", "-draw", "rectangle 0,1040 1920,1080",
        at("screenshot.png").string() });
    fs::rename(at("screenshot.png"), at("Capture d’écran du 2026-03-05 10-00-00.png"));
    items.push_back({ "1920x1080 screenshot (PNG)", at("Capture d’écran du 2026-03-05 10-00-00.png"),
        tesseractOn(at("Capture d’écran du 2026-03-05 10-00-00.png")) });

    mustRun({ "convert", "-size", "4000x3000", "gradient:#87ceeb-#2e8b57", "-fill", "#8b4513", "-draw",
        "circle 2000,1800 2000,2600", "-attenuate", "0.15", "+noise", "Gaussian", "-quality", "90",
        at("photo.jpg").string() });
    items.push_back({ "12-megapixel photo (JPEG)", at("photo.jpg"), tesseractOn(at("photo.jpg")) });

    writeBytes(at("report.docx"), docx());
    items.push_back({ "DOCX", at("report.docx"),
        { { "unzip", "-p", at("report.docx").string(), "word/document.xml", "docProps/core.xml" } } });
    writeBytes(at("budget.xlsx"), xlsx());
    items.push_back({ "XLSX", at("budget.xlsx"),
        { { "unzip", "-p", at("budget.xlsx").string(), "xl/workbook.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",
            "docProps/core.xml" } } });
    writeBytes(at("meeting.pptx"), pptx());
    items.push_back({ "PPTX", at("meeting.pptx"),
        { { "unzip", "-p", at("meeting.pptx").string(), "ppt/slides/*.xml", "docProps/core.xml" } } });

    writeBytes(at("message.eml"), eml());
    // No tool reads a message the way the reader does; reading its first 256 KiB stands in.
    items.push_back({ "EML", at("message.eml"), { { "head", "-c", "262144", at("message.eml").string() } } });

    const std::string speech = joinedProse(8) + "\n" + joinedProse(3);
    mustRun({ "espeak-ng", "-v", "en-us", "-s", "150", "-w", at("speech-raw.wav").string(), speech });
    mustRun({ "sox", at("speech-raw.wav").string(), "-r", "16000", "-c", "1", "-b", "16", at("speech.wav").string(),
        "pad", "0", "30", "trim", "0", "30" });
    items.push_back({ "30-second speech (WAV)", at("speech.wav"), speechReference(at("speech.wav"), folder) });

    mustRun({ "sox", at("speech-raw.wav").string(), "-r", "44100", "-c", "1", at("video-sound.wav").string(),
        "pad", "0", "10", "trim", "0", "10" });
    mustRun({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=white:s=1280x720:d=10:r=25", "-i",
        at("video-sound.wav").string(), "-vf",
        "drawtext=fontfile=" + font + ":text='Quarterly report of the water authority':fontsize=44:fontcolor=black:x=60:y=300",
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", at("video.mp4").string() });
    std::vector<std::vector<std::string>> video;
    // The frames the video reader reads: at a tenth, 35 %, 65 % and 90 % of the duration.
    for (int i = 0; i < 4; ++i) {
        const std::string frame = at("frame-" + std::to_string(i) + ".png").string();
        video.push_back({ "ffmpeg", "-y", "-loglevel", "error", "-ss", std::to_string(std::array { 1.0, 3.5, 6.5, 9.0 }[static_cast<std::size_t>(i)]), "-i",
            at("video.mp4").string(), "-frames:v", "1", frame });
        video.push_back({ "tesseract", frame, "-", "-l", "fra+eng" });
    }
    for (auto& command : speechReference(at("video.mp4"), folder))
        video.push_back(std::move(command));
    items.push_back({ "10-second video (MP4)", at("video.mp4"), video });
    return items;
}

// The reference tools' data files are read once before measuring, so that neither side
// pays for the first read from disk.
void warmCaches()
{
    for (const fs::path& folder : { fs::path("/usr/share/tesseract-ocr"), fs::path(sphinxModels) }) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file())
                (void)readBytes(it->path());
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

} // namespace

int main(int argc, char** argv)
{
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
    const auto items = buildCorpus(folder);
    warmCaches();

    Json rows = Json::array();
    std::printf("%-28s %10s %9s %10s %9s %7s  %s\n", "file", "ours (s)", "ours MiB", "ref (s)", "ref MiB", "ratio", "our reader");
    const char* only = std::getenv("LUMARO_BENCH_ONLY");
    for (const auto& item : items) {
        if (only != nullptr && item.name.find(only) == std::string::npos)
            continue;
        const Measure reference = runTools(item.reference);
        const Measure ours = measureOurs(item.file);
        // Only when both sides did their work.
        const bool compared = ours.ok && reference.ok && reference.seconds > 0;
        const double ratio = compared ? ours.seconds / reference.seconds : 0;
        std::printf("%-28s %10.3f %9.1f %10.3f %9.1f %7s  %s%s\n", item.name.c_str(), ours.seconds, ours.peakKiB / 1024.0,
            reference.seconds, reference.peakKiB / 1024.0,
            compared ? (std::ostringstream() << std::fixed << std::setprecision(2) << ratio).str().c_str() : "-",
            ours.note.c_str(), reference.ok ? "" : ("; reference: " + reference.note).c_str());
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
        row["ours"] = { { "seconds", ours.seconds }, { "peakKiB", ours.peakKiB }, { "ok", ours.ok }, { "result", ours.note } };
        row["reference"] = { { "seconds", reference.seconds }, { "peakKiB", reference.peakKiB }, { "ok", reference.ok },
            { "commands", commands } };
        row["ratio"] = compared ? Json(ratio) : Json(nullptr);
        rows.push_back(std::move(row));
    }

    const fs::path output = outputPath(argc, argv);
    Json report = Json::object();
    report["ompThreadLimit"] = std::getenv("OMP_THREAD_LIMIT");
    report["files"] = std::move(rows);
    std::ofstream(output) << report.dump(2) << '\n';
    std::cout << "written to " << output.string() << std::endl;
    // LUMARO_BENCH_KEEP keeps the corpus for a look at the files.
    if (std::getenv("LUMARO_BENCH_KEEP") == nullptr) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    return 0;
}
