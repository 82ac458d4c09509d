/*
 * Generates a fixed set of sample files in one folder and pairs each with the command lines that
 * the benchmark runs for comparison. PDF, office and mail files are put together byte by byte in
 * memory, while pictures, sound and video come from external tools run on the spot. The text in
 * them is drawn mostly from one short list of sentences, so the content stays the same from run to
 * run. The reference commands are only stored in the items here; the caller runs them later, so
 * the folder must outlive the measurements. The groups share that folder, and the video step reads
 * a sound file left there by the speech step.
 */
#include "Corpus.h"

#include "Programs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>

namespace bench {

namespace fs = std::filesystem;

namespace {

// Given both to ImageMagick and to ffmpeg's drawtext filter. The filter separates its options with
// colons, so a path holding a colon would need escaping there.
const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path libriVox = "/usr/share/pocketsphinx/test/data/librivox";

// For the tools that make the corpus, not for the reference commands. A failure ends the whole
// process with status 1, so callers go on without checking and may count on the output file being
// there.
void mustRun(const std::vector<std::string>& argv, const fs::path& folder)
{
    if (!runProgram(argv, folder).ok) {
        std::cerr << "corpus: " << argv.front() << " failed\n";
        std::exit(1);
    }
}

// The lines go unescaped into XML, HTML and ImageMagick's -annotate text, so a new line must stay
// free of &, < and percent signs. Most callers wrap their index with the list's size, but xlsx()
// reads the first eight directly, so the list must not get shorter than that.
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

// Parentheses delimit a PDF literal string and the backslash escapes within it, so each gets a
// backslash in front: a(b) becomes a\(b\).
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
    // A number handed out by add() is soon written into other bodies as a reference, so entries
    // may be filled in later but never removed or reordered.
    std::vector<std::string> objects; // bodies; object n is objects[n - 1]

    // The returned number is the size after the push, which makes numbering start at 1; object 0
    // is reserved by the format.
    int add(std::string body)
    {
        objects.push_back(std::move(body));
        return static_cast<int>(objects.size());
    }
    // The length counts the data alone, not the line break added before endstream.
    static std::string stream(const std::string& dictionary, const std::string& data)
    {
        return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }
    // Objects added beforehand keep their numbers, which lets a page's resources refer to them.
    // Each call appends a further page tree, catalog, font and info object, so one writer serves
    // for one document.
    std::string build(const std::vector<std::pair<std::string, std::string>>& pages, const std::string& title)
    {
        // Pages must name their parent and the parent must list its pages, so an empty body
        // reserves the number now and is filled in after the loop. For textPdf(1) the tree is
        // object 1, the catalog 2, the font 3, the info 4, the content 5 and the page 6.
        const int pagesObject = add("");
        const int catalog = add("<< /Type /Catalog /Pages " + std::to_string(pagesObject) + " 0 R >>");
        const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        const int info = add("<< /Title (" + pdfEscaped(title) + ") /CreationDate (D:20260305100000+01'00') >>");
        std::string kids;
        for (const auto& [resources, content] : pages) {
            const int contents = add(stream("", content));
            // The caller's resources are pasted in beside the font, so they must be complete
            // dictionary entries or empty. The page measures 595 by 842 points, which is A4.
            const int page = add("<< /Type /Page /Parent " + std::to_string(pagesObject) + " 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 "
                + std::to_string(font) + " 0 R >> " + resources + " >> /Contents " + std::to_string(contents) + " 0 R >>");
            kids += std::to_string(page) + " 0 R ";
        }
        objects[static_cast<std::size_t>(pagesObject - 1)]
            = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
        // The four bytes above 127 in the second line mark the file as binary for programs that
        // would otherwise treat it as text. These two lines take 15 bytes, so object 1 starts at
        // offset 15.
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // Taken before the object is appended, since the cross-reference table must point at
            // the first digit of its number.
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        // The count includes the free entry for object 0: six objects give "0 7". The trailer's
        // size below follows the same rule.
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets) {
            char line[32];
            // Readers find an entry by multiplication, so each must be exactly 20 bytes, including
            // the space before the line break. Offset 15 gives "0000000015 00000 n ".
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            out += line;
        }
        // The number after startxref is the offset of the word xref, where a reader starts after
        // looking at the end of the file.
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(catalog)
            + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }
};

// The first baseline is at 780 and T* moves down by the 15 points set with TL, so the 45th line
// sits at 780 - 44 * 15 = 120, still on the page. The name F1 must match the one PdfWriter::build
// gives the font.
std::string textPage(int number)
{
    std::string content = "BT /F1 11 Tf 56 780 Td 15 TL\n";
    for (int i = 0; i < 45; ++i) {
        // Only the first line carries the page number; the other 44 are the same on each page.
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
    // The image is added before build() because the page's resources need its number. DCTDecode
    // means JPEG data, so the file's bytes go in as they are; width, height and grey colour space
    // must match that JPEG.
    const int image = writer.add(PdfWriter::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width)
            + " /Height " + std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
        readBytes(jpeg)));
    // An image is drawn into a unit square, which the matrix stretches to the full 595 by 842
    // page. No text operator is used, so text can be had only by recognition.
    return writer.build({ { "/XObject << /Im1 " + std::to_string(image) + " 0 R >>", "q 595 0 0 842 0 0 cm /Im1 Do Q" } },
        "");
}

// The CRC-32 that ZIP requires, one byte at a time through a table built on the first call. The
// register starts with all bits set and is inverted at the end, so empty input gives 0.
std::uint32_t crc32(const std::string& bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Each entry is the effect of one byte value on the register, worked out by eight
            // single-bit steps with the reflected polynomial.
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
    // ZIP numbers are little-endian; writing them byte by byte gives the same file on any host.
    // For example 0x0403 is written as 03 then 04.
    const auto u16 = [](std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF); out += static_cast<char>(v >> 8 & 0xFF); };
    const auto u32 = [&](std::string& out, std::uint32_t v) { u16(out, v & 0xFFFF); u16(out, v >> 16); };
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        // The central directory must point back at the start of this local header, so the position
        // is noted before anything is written.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        // Method 0 means stored, so the compressed and uncompressed sizes are the same number.
        // Time and date are constants, which makes equal entries give equal bytes.
        u32(out, 0x04034b50); u16(out, 20); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x5A21);
        u32(out, crc); u32(out, size); u32(out, size); u16(out, static_cast<unsigned>(name.size())); u16(out, 0);
        out += name + data;
        // This record repeats the local header's fields and must agree with them. It is collected
        // in a separate string because the directory follows the data of all entries.
        u32(directory, 0x02014b50); u16(directory, 20); u16(directory, 20); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u16(directory, 0x5A21); u32(directory, crc); u32(directory, size); u32(directory, size);
        u16(directory, static_cast<unsigned>(name.size())); u16(directory, 0); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u32(directory, 0); u32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, as the end record gives the directory's
    // start.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0);
    // The count is written twice, for this disk and for the whole archive. These fields have 16
    // bits, and the sizes and offsets 32, so the archive must stay below 65,535 entries and 4 GiB;
    // the largest count here is the 14 entries of pptx().
    u16(out, static_cast<unsigned>(entries.size())); u16(out, static_cast<unsigned>(entries.size()));
    u32(out, static_cast<std::uint32_t>(directory.size())); u32(out, directoryOffset); u16(out, 0);
    return out;
}

const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The title is inserted without escaping, so it must not contain & or <.
std::string coreXml(const std::string& title)
{
    return xmlDeclaration
        + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>"
        + title + "</dc:title><dc:creator>Jeanne Martin</dc:creator>"
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-03-05T10:00:00Z</dcterms:created></cp:coreProperties>";
}

// The 200 paragraphs are 25 rounds of the eight sentences. A part added to this archive must also
// be named in the unzip command of addOfficeAndMail if the reference is to unpack it.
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
    // These eight strings are the ones that r % 8 points to below, so the two numbers must change
    // together. Each is cut to 24 characters.
    for (int i = 0; i < 8; ++i)
        strings += "<si><t>" + prose()[static_cast<std::size_t>(i)].substr(0, 24) + "</t></si>";
    for (int r = 1; r <= 500; ++r) {
        // Column A holds an index into the shared strings, marked by t="s", and column B a plain
        // number. Row 8 refers to string 0; row 27 holds 27 * 37 = 999 and row 28 wraps round to
        // 36.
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
        // Each slide starts one sentence further on and wraps after the eighth, so slide 1 shows
        // entries 1 to 4, slide 8 entries 0 to 3, and slide 9 the same as slide 1.
        for (int i = 0; i < 4; ++i)
            paragraphs += "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + prose()[static_cast<std::size_t>(s + i) % prose().size()] + "</a:t></a:r></a:p>";
        entries.emplace_back("ppt/slides/slide" + std::to_string(s) + ".xml",
            xmlDeclaration + "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree><p:sp><p:txBody>"
                + paragraphs + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>");
    }
    return zipArchive(entries);
}

// A message with the same text as plain and HTML alternatives, followed by a large attachment in
// an outer multipart. Lines end in CRLF as mail requires.
std::string eml()
{
    std::string body, attachment;
    for (int i = 0; i < 30; ++i)
        body += prose()[static_cast<std::size_t>(i) % prose().size()] + "\r\n";
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int line = 0; line < 2000; ++line) {
        // 76 characters are a multiple of four, so each line is whole base64 without padding and
        // decodes to 57 bytes, 114,000 in all. The bytes are a pattern, not a real PDF. The
        // remainder by 64 keeps the index off the terminating zero.
        for (int i = 0; i < 76; ++i)
            attachment += alphabet[(line * 7 + i * 13) % 64];
        attachment += "\r\n";
    }
    // The body and the attachment both end with CRLF, which puts the boundary after them at the
    // start of a line, where a parser looks for it. The inner multipart must be closed before the
    // next outer boundary.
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

// Line breaks go between sentences but not after the last; a count above eight starts the list
// again, and zero gives an empty string.
std::string joinedProse(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? "\n" : "") + prose()[static_cast<std::size_t>(i) % prose().size()];
    return out;
}

std::vector<std::vector<std::string>> tesseractOn(const fs::path& image)
{
    // The dash sends the recognised text to standard output, where the benchmark looks for it.
    // French and English are also the languages that bench/extraction.cpp gives our reader.
    return { { "tesseract", image.string(), "-", "-l", "fra+eng" } };
}

// The commands must run in this order, as the recogniser reads the WAV file that ffmpeg writes.
// That file is named after the media file's stem, so two media files with the same stem in one
// folder would share it.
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

// Text PDFs and a scanned page, the reference reading the first page.
void addPdfs(std::vector<Item>& items, const fs::path& folder)
{
    const auto at = [&](const std::string& name) { return folder / name; };
    // The benchmark's cold run of lumaro-propose opens this file by name, so renaming it means
    // changing bench/extraction.cpp too.
    writeBytes(at("one-page.pdf"), textPdf(1));
    items.push_back({ "one-page text PDF", at("one-page.pdf"),
        { { "pdftotext", "-f", "1", "-l", "1", at("one-page.pdf").string(), "-" } } });
    writeBytes(at("twenty-pages.pdf"), textPdf(20));
    // The reference still reads page 1 alone, so this row shows what the other 19 pages cost a
    // reader.
    items.push_back({ "20-page text PDF", at("twenty-pages.pdf"),
        { { "pdftotext", "-f", "1", "-l", "1", at("twenty-pages.pdf").string(), "-" } } });

    // A4 at 200 dpi, grey, slightly noisy.
    mustRun({ "convert", "-size", "1654x2339", "xc:white", "-font", font, "-pointsize", "34", "-fill", "black",
        "-annotate", "+140+260", joinedProse(24), "-attenuate", "0.2", "+noise", "Gaussian", "-colorspace", "Gray",
        "-type", "Grayscale", "-quality", "85", at("scan.jpg").string() }, folder);
    // The size repeats the one given to convert above and must follow it, because the PDF states
    // the picture's dimensions itself.
    writeBytes(at("scanned-page.pdf"), scannedPdf(at("scan.jpg"), 1654, 2339));
    // The first command looks for a text layer and finds none, the second renders the page with
    // its longer side at 2200 pixels, and the third recognises that picture. pdftoppm adds the
    // page number to the name it is given, hence scanned-render-1.png.
    items.push_back({ "scanned page (PDF)", at("scanned-page.pdf"),
        { { "pdftotext", "-f", "1", "-l", "1", at("scanned-page.pdf").string(), "-" },
            { "pdftoppm", "-f", "1", "-l", "1", "-scale-to", "2200", "-png", at("scanned-page.pdf").string(), at("scanned-render").string() },
            { "tesseract", at("scanned-render-1.png").string(), "-", "-l", "fra+eng" } } });
}

// A screenshot and a photo, the reference recognising them whole.
void addPictures(std::vector<Item>& items, const fs::path& folder)
{
    const auto at = [&](const std::string& name) { return folder / name; };
    mustRun({ "convert", "-size", "1920x1080", "xc:#f2f2f2", "-fill", "#202020", "-font", font, "-pointsize", "24",
        "-annotate", "+60+80", joinedProse(30), "-fill", "#3465a4", "-draw", "rectangle 0,1040 1920,1080",
        at("screenshot.png").string() }, folder);
    // The item below uses the new name, with its spaces, accent and curly apostrophe, so both
    // sides have to open such a path.
    fs::rename(at("screenshot.png"), at("Capture d’écran du 2026-03-05 10-00-00.png"));
    items.push_back({ "1920x1080 screenshot (PNG)", at("Capture d’écran du 2026-03-05 10-00-00.png"),
        tesseractOn(at("Capture d’écran du 2026-03-05 10-00-00.png")) });

    // The circle is given by its centre and a point on its edge, so its radius is 800. No text is
    // drawn; if the reference finds none either, the benchmark does not demand content from our
    // reader.
    mustRun({ "convert", "-size", "4000x3000", "gradient:#87ceeb-#2e8b57", "-fill", "#8b4513", "-draw",
        "circle 2000,1800 2000,2600", "-attenuate", "0.15", "+noise", "Gaussian", "-quality", "90",
        at("photo.jpg").string() }, folder);
    items.push_back({ "12-megapixel photo (JPEG)", at("photo.jpg"), tesseractOn(at("photo.jpg")) });
}

// Office documents and a message, the reference unpacking the parts the reader reads.
void addOfficeAndMail(std::vector<Item>& items, const fs::path& folder)
{
    const auto at = [&](const std::string& name) { return folder / name; };
    writeBytes(at("report.docx"), docx());
    items.push_back({ "DOCX", at("report.docx"),
        { { "unzip", "-p", at("report.docx").string(), "word/document.xml", "docProps/core.xml" } } });
    writeBytes(at("budget.xlsx"), xlsx());
    items.push_back({ "XLSX", at("budget.xlsx"),
        { { "unzip", "-p", at("budget.xlsx").string(), "xl/workbook.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",
            "docProps/core.xml" } } });
    writeBytes(at("meeting.pptx"), pptx());
    // The pattern reaches unzip as it is, and unzip matches it against the names in the archive,
    // which covers all twelve slides.
    items.push_back({ "PPTX", at("meeting.pptx"),
        { { "unzip", "-p", at("meeting.pptx").string(), "ppt/slides/*.xml", "docProps/core.xml" } } });

    // The message comes to about 160 KB, mostly attachment, so the limit of 262,144 bytes below
    // takes it in whole.
    writeBytes(at("message.eml"), eml());
    // No tool reads a message the way the reader does; reading its first 256 KiB stands in.
    items.push_back({ "EML", at("message.eml"), { { "head", "-c", "262144", at("message.eml").string() } } });
}

// Half a minute of synthetic speech and, where installed, a minute of read speech.
void addSpeech(std::vector<Item>& items, const fs::path& folder)
{
    const auto at = [&](const std::string& name) { return folder / name; };
    const std::string speech = joinedProse(8) + "\n" + joinedProse(3);
    mustRun({ "espeak-ng", "-v", "en-us", "-s", "150", "-w", at("speech-raw.wav").string(), speech }, folder);
    // Silence is added before the cut, so the result lasts 30 seconds whatever the length of the
    // speech: 22 seconds become 52 and are cut to 30. The raw file must stay, as addVideo reads
    // it.
    mustRun({ "sox", at("speech-raw.wav").string(), "-r", "16000", "-c", "1", "-b", "16", at("speech.wav").string(),
        "pad", "0", "30", "trim", "0", "30" }, folder);
    items.push_back({ "30-second speech (WAV)", at("speech.wav"), speechReference(at("speech.wav"), folder) });

    // Real read speech for the minute the reader transcribes: Debian's LibriVox test
    // recordings, joined until they last a minute.
    std::vector<std::string> clips;
    std::error_code error;
    // With the error argument a missing folder gives an empty loop rather than an exception, and
    // the 60-second row is then left out with a message.
    for (const auto& entry : fs::directory_iterator(libriVox, error)) {
        if (entry.path().extension() == ".wav")
            clips.push_back(entry.path().string());
    }
    // A directory is listed in no set order; sorting makes the joined recording the same on each
    // run.
    std::sort(clips.begin(), clips.end());
    if (!clips.empty()) {
        std::vector<std::string> sox { "sox" };
        // sox joins its inputs in turn. Three rounds reach a minute when the clips last 20 seconds
        // or more together: 25 seconds give 75, which the trim cuts to 60.
        for (int copies = 0; copies < 3; ++copies)
            sox.insert(sox.end(), clips.begin(), clips.end());
        sox.insert(sox.end(), { at("lecture.wav").string(), "trim", "0", "60" });
        mustRun(sox, folder);
        items.push_back({ "60-second speech (WAV)", at("lecture.wav"), speechReference(at("lecture.wav"), folder) });
    } else {
        std::cerr << "corpus: no LibriVox recordings in " << libriVox.string() << " (pocketsphinx-testdata), no 60-second row\n";
    }
}

// Ten seconds of video with a title, its sound taken from the speech addSpeech wrote.
void addVideo(std::vector<Item>& items, const fs::path& folder)
{
    const auto at = [&](const std::string& name) { return folder / name; };
    // Padded and cut in the same way as the speech file, to match the ten seconds of picture
    // below.
    mustRun({ "sox", at("speech-raw.wav").string(), "-r", "44100", "-c", "1", at("video-sound.wav").string(),
        "pad", "0", "10", "trim", "0", "10" }, folder);
    // The picture is a generated white clip of 10 seconds at 25 frames per second with one line of
    // text drawn on it. Within the filter, quotes hold the text together and colons separate the
    // options.
    mustRun({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=white:s=1280x720:d=10:r=25", "-i",
        at("video-sound.wav").string(), "-vf",
        "drawtext=fontfile=" + font + ":text='Quarterly report of the water authority':fontsize=44:fontcolor=black:x=60:y=300",
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", at("video.mp4").string() }, folder);
    std::vector<std::vector<std::string>> video;
    // The frames the video reader reads: at a tenth, 35 %, 65 % and 90 % of the duration.
    for (int i = 0; i < 4; ++i) {
        const std::string frame = at("frame-" + std::to_string(i) + ".png").string();
        // The times are those fractions of a 10-second clip, so a change of the duration above
        // must be carried over here. Placed before -i, -ss seeks in the input rather than decoding
        // up to that point for output.
        video.push_back({ "ffmpeg", "-y", "-loglevel", "error", "-ss", std::to_string(std::array { 1.0, 3.5, 6.5, 9.0 }[static_cast<std::size_t>(i)]), "-i",
            at("video.mp4").string(), "-frames:v", "1", frame });
        video.push_back({ "tesseract", frame, "-", "-l", "fra+eng" });
    }
    // The sound is recognised after the pictures, which makes eleven commands: four pairs for the
    // frames and three for the speech.
    for (auto& command : speechReference(at("video.mp4"), folder))
        video.push_back(std::move(command));
    items.push_back({ "10-second video (MP4)", at("video.mp4"), video });
}

} // namespace

// The folder must already exist. addVideo has to come after addSpeech, whose raw speech it reuses;
// otherwise the order only sets that of the printed rows.
std::vector<Item> buildCorpus(const fs::path& folder)
{
    std::vector<Item> items;
    addPdfs(items, folder);
    addPictures(items, folder);
    addOfficeAndMail(items, folder);
    addSpeech(items, folder);
    addVideo(items, folder);
    return items;
}


} // namespace bench
