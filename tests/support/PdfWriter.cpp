/*
 * Builds the whole PDF as one string and writes it in a single step. Object bodies gather in a
 * list where position decides the object number, so a body can refer to another by the number that
 * add returned. The catalog and page tree take their numbers first and get their text once the
 * pages are known. Each object's byte offset is noted as it is appended, because the
 * cross-reference table must point at exactly those bytes.
 */
#include "support/PdfWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lumaro::testing {

namespace {

// Parentheses delimit a PDF string and a backslash escapes, so these three get a backslash in
// front: a(b becomes (a\(b).
std::string literal(const std::string& text)
{
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + ")";
}

// The classic locale keeps the decimal point: under a locale with a decimal comma, 595.5 would
// come out as 595,5, which is not a PDF number.
std::string number(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

bool writePdf(const std::filesystem::path& file, const PdfFixture& fixture)
{
    std::vector<std::string> objects; // object n is objects[n - 1]
    const auto add = [&](std::string body) {
        objects.push_back(std::move(body));
        return objects.size();
    };
    // Empty bodies reserve objects 1 and 2, since each page names its parent before the list of
    // kids is complete.
    const std::size_t catalog = add("");
    const std::size_t pagesObject = add("");
    const std::size_t font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (const auto& page : fixture.pages) {
        std::string content;
        std::string resources = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
        if (page.jpeg) {
            std::ifstream in(*page.jpeg, std::ios::binary);
            const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
            // Length counts the JPEG bytes alone, not the line break put before endstream.
            const std::size_t image = add("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.jpegWidth)
                + " /Height " + std::to_string(page.jpegHeight) + " /ColorSpace /DeviceRGB /BitsPerComponent 8"
                + " /Filter /DCTDecode /Length " + std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
            resources += " /XObject << /Im1 " + std::to_string(image) + " 0 R >>";
            // An image fills a unit square, so the matrix scales it to the page. The q and Q pair
            // keeps that scaling away from the text that follows.
            content += "q " + number(page.width) + " 0 0 " + number(page.height) + " 0 0 cm /Im1 Do Q\n";
        }
        // PDF's y axis points up: on a page 842 high the baselines are 770, 750, 730 and so on.
        // Each BT resets the text position, so every Td is measured from the page's corner.
        double y = page.height - 72;
        for (const auto& line : page.lines) {
            content += "BT /F1 14 Tf 72 " + number(y) + " Td " + literal(line) + " Tj ET\n";
            y -= 20;
        }
        const std::size_t stream = add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        const std::size_t pageObject = add("<< /Type /Page /Parent " + std::to_string(pagesObject) + " 0 R /MediaBox [0 0 "
            + number(page.width) + " " + number(page.height) + "] /Rotate " + std::to_string(page.rotate) + " /Resources << "
            + resources + " >> /Contents " + std::to_string(stream) + " 0 R >>");
        kids += std::to_string(pageObject) + " 0 R ";
    }
    objects[catalog - 1] = "<< /Type /Catalog /Pages " + std::to_string(pagesObject) + " 0 R >>";
    objects[pagesObject - 1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(fixture.pages.size()) + " >>";
    std::string info;
    if (fixture.title) {
        info += " /Title " + literal(*fixture.title);
    }
    if (fixture.creationDate) {
        info += " /CreationDate " + literal(*fixture.creationDate);
    }
    const std::size_t infoObject = add("<<" + info + " >>");
    std::size_t encryption = 0;
    if (fixture.encrypted) {
        // A user key that no password derives: the document asks for a password.
        encryption = add("<< /Filter /Standard /V 1 /R 2 /O <" + std::string(64, 'a') + "> /U <" + std::string(64, 'b')
            + "> /P -44 >>");
    }

    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        // Taken before the object's number is written, so the offset lands on the first digit of
        // "1 0 obj".
        offsets.push_back(out.size());
        out += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 heads the list of free objects, hence one entry more than there are objects.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        // A cross-reference entry is exactly 20 bytes including its two-character line end; the
        // 21st holds the terminating null.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(catalog) + " 0 R /Info "
        + std::to_string(infoObject) + " 0 R";
    if (encryption != 0) {
        out += " /Encrypt " + std::to_string(encryption) + " 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]";
    }
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << out;
    return static_cast<bool>(stream);
}

} // namespace lumaro::testing
