/*
 * Turns file names, extensions and platform type identifiers into MIME types, and decides whether
 * one type counts as another. Names go to Qt's MIME database first and to a small table of
 * extensions second. Conformance walks the type's ancestors, from the database or from ownParents,
 * and tests them against the target; the audio, video and source code families have tests of their
 * own. The public conforms caches its answers, while lookups by name are done afresh. The tables
 * are function-local statics that are not changed once built.
 */
#include "platform/ContentTypes.h"

#include "platform/SharedCache.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumaro::ContentTypes {

namespace {

constexpr char octetStream[] = "application/octet-stream";
constexpr char audioFamily[] = "audio/*";
constexpr char videoFamily[] = "video/*";
constexpr char sourceFamily[] = "text/x-source-code";

// The type identifiers the readers name, and the MIME types that stand for them here.
const std::map<std::string, std::string, std::less<>>& identifierTable()
{
    // Several identifiers may share a MIME type, as both HEIC and HEIF do, so the way back is not
    // unique. std::less<> lets withIdentifier search with a string_view without building a string.
    static const std::map<std::string, std::string, std::less<>> table {
        { "public.data", octetStream },
        { "public.audio", audioFamily },
        { "public.movie", videoFamily },
        { "public.source-code", sourceFamily },
        { "com.adobe.pdf", "application/pdf" },
        { "public.png", "image/png" },
        { "public.jpeg", "image/jpeg" },
        { "public.heic", "image/heif" },
        { "public.heif", "image/heif" },
        { "public.tiff", "image/tiff" },
        { "com.compuserve.gif", "image/gif" },
        { "org.webmproject.webp", "image/webp" },
        { "com.microsoft.bmp", "image/bmp" },
        { "public.mpeg-4", "video/mp4" },
        { "com.apple.quicktime-movie", "video/quicktime" },
        { "public.plain-text", "text/plain" },
        { "public.json", "application/json" },
        { "public.comma-separated-values-text", "text/csv" },
        { "public.rtf", "application/rtf" },
        { "public.html", "text/html" },
        { "net.daringfireball.markdown", "text/markdown" },
        { "com.apple.rtfd", "application/x-rtfd" },
        { "com.apple.webarchive", "application/x-webarchive" },
        { "com.apple.mail.email", "message/rfc822" },
        { "public.zip-archive", "application/zip" },
        { "org.openxmlformats.wordprocessingml.document",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "com.microsoft.word.doc", "application/msword" },
        { "org.oasis-open.opendocument.text", "application/vnd.oasis.opendocument.text" },
        { "org.openxmlformats.spreadsheetml.sheet",
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "com.microsoft.excel.xls", "application/vnd.ms-excel" },
        { "org.openxmlformats.presentationml.presentation",
            "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
        { "com.microsoft.powerpoint.ppt", "application/vnd.ms-powerpoint" },
        { "com.apple.keynote.key", "application/vnd.apple.keynote" },
        { "com.apple.iwork.keynote.sffkey", "application/vnd.apple.keynote" },
        { "com.apple.iwork.pages.sffpages", "application/vnd.apple.pages" },
        { "com.apple.iwork.numbers.sffnumbers", "application/vnd.apple.numbers" },
        { "org.idpf.epub-container", "application/epub+zip" },
        { "org.oasis-open.opendocument.spreadsheet", "application/vnd.oasis.opendocument.spreadsheet" },
        { "org.oasis-open.opendocument.presentation", "application/vnd.oasis.opendocument.presentation" },
    };
    return table;
}

// Extensions the readers handle that shared-mime-info leaves untyped.
const std::map<std::string, std::string, std::less<>>& extensionTable()
{
    // Keys are lower case and have no dot, as fromName looks them up in that form.
    static const std::map<std::string, std::string, std::less<>> table {
        { "text", "text/plain" },
        { "rtfd", "application/x-rtfd" },
        { "webarchive", "application/x-webarchive" },
        { "swift", "text/x-swift" },
        { "r", "text/x-r" },
        { "bash", "application/x-shellscript" },
        { "zsh", "application/x-shellscript" },
        { "ini", "text/x-ini" },
    };
    return table;
}

// Parents of our own types, which shared-mime-info does not declare.
const std::map<std::string, std::vector<std::string>, std::less<>>& ownParents()
{
    // An empty list means no parents: such a type conforms just to itself and to
    // application/octet-stream. Naming sourceFamily as a parent makes a type source code without
    // an entry in sourceRoots. The parents must not lead back to the type, or selfAndAncestors
    // would recurse forever.
    static const std::map<std::string, std::vector<std::string>, std::less<>> table {
        { "text/x-swift", { "text/plain", sourceFamily } },
        { "text/x-r", { "text/plain", sourceFamily } },
        { "text/x-ini", { "text/plain" } },
        { "application/x-rtfd", {} },
        { "application/x-webarchive", {} },
    };
    return table;
}

// Programming languages have no common parent in shared-mime-info; these roots cover the
// languages the document reader names (C covers C++, Objective-C, Java and C#).
const std::set<std::string, std::less<>>& sourceRoots()
{
    static const std::set<std::string, std::less<>> roots {
        "text/x-csrc", "text/x-python", "application/javascript", "text/x-go", "text/rust",
        "text/x-java", "text/x-scala", "text/x-kotlin", "text/css", "text/x-scss",
        "application/x-ruby", "application/x-php", "application/x-shellscript", "application/x-perl",
        "text/x-lua", "application/sql", "text/x-tex", "text/x-matlab", "text/x-objcsrc",
        "text/x-csharp", "text/vnd.trolltech.linguist",
    };
    return roots;
}

std::string toStd(const QString& text) { return text.toUtf8().toStdString(); }
QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::optional<ContentType> fromName(const QString& fileName)
{
    if (fileName.isEmpty()) {
        return std::nullopt;
    }
    const QMimeDatabase database;
    // Extension matching only: the file is never opened and a directory of that name is
    // typed like a file.
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // For an unknown name Qt answers with application/octet-stream, its default type, not an
    // invalid one. Treating that as no match opens the way to our own table, and gives callers an
    // empty result instead of a vague type.
    if (type.isValid() && !type.isDefault()) {
        return ContentType { toStd(type.name()) };
    }
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot + 1 >= fileName.size()) {
        return std::nullopt;
    }
    // When the database has no answer for "stats.R", the extension is looked up as "r" and gives
    // text/x-r.
    const std::string extension = toStd(fileName.mid(dot + 1).toLower());
    const auto& table = extensionTable();
    if (const auto found = table.find(extension); found != table.end()) {
        return ContentType { found->second };
    }
    return std::nullopt;
}

// The type itself and every type it inherits from, nearest first.
std::vector<std::string> selfAndAncestors(const std::string& name)
{
    // The name itself comes first, so the result is never empty, even for a type the database does
    // not know.
    std::vector<std::string> result { name };
    const auto& own = ownParents();
    if (const auto found = own.find(name); found != own.end()) {
        for (const auto& parent : found->second) {
            // For text/x-swift this adds text/plain with its ancestors, then text/x-source-code,
            // which the database does not declare and which brings only itself.
            for (auto& ancestor : selfAndAncestors(parent)) {
                result.push_back(std::move(ancestor));
            }
        }
        return result;
    }
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(toQt(name));
    if (type.isValid()) {
        for (const QString& ancestor : type.allAncestors()) {
            result.push_back(toStd(ancestor));
        }
    }
    return result;
}

} // namespace

std::optional<ContentType> forFileName(const std::filesystem::path& file)
{
    // Only the last path component counts; a path that ends in a separator has an empty one and
    // gives nothing.
    return fromName(toQt(file.filename().string()));
}

std::optional<ContentType> forExtension(std::string_view extension)
{
    // A slash would turn the made-up name below into a path.
    if (extension.empty() || extension.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    // fromName expects a file name, so "pdf" is looked up as "file.pdf" and goes through the same
    // two steps as a real one.
    return fromName(QStringLiteral("file.") + toQt(extension));
}

std::optional<ContentType> withIdentifier(std::string_view identifier)
{
    const auto& table = identifierTable();
    if (const auto found = table.find(identifier); found != table.end()) {
        return ContentType { found->second };
    }
    return std::nullopt;
}

namespace {

bool computeConforms(const ContentType& type, const ContentType& target)
{
    if (type.identifier.empty() || target.identifier.empty()) {
        return false;
    }
    if (type == target || target.identifier == octetStream) {
        return true;
    }
    // Abstract types conform only to themselves and to data.
    if (type.identifier == audioFamily || type.identifier == videoFamily || type.identifier == sourceFamily) {
        return false;
    }
    const std::vector<std::string> lineage = selfAndAncestors(type.identifier);
    const auto any = [&](auto predicate) { return std::any_of(lineage.begin(), lineage.end(), predicate); };
    if (target.identifier == audioFamily) {
        // Ogg streams are typed by their container more often than by their codec.
        return type.identifier == "application/ogg"
            || any([](const std::string& name) { return name.starts_with("audio/"); });
    }
    if (target.identifier == videoFamily) {
        return any([](const std::string& name) { return name.starts_with("video/"); });
    }
    if (target.identifier == sourceFamily) {
        const auto& roots = sourceRoots();
        return any([&](const std::string& name) { return name == sourceFamily || roots.contains(name); });
    }
    // The target may be an alias of the type's canonical name ("image/heic").
    const QMimeDatabase database;
    const QMimeType canonical = database.mimeTypeForName(toQt(target.identifier));
    // If the database resolves "image/heic" to "image/heif", the target is compared as
    // "image/heif". A name it does not know, such as application/x-rtfd, is compared as written.
    const std::string targetName = canonical.isValid() ? toStd(canonical.name()) : target.identifier;
    return any([&](const std::string& name) { return name == targetName; });
}

} // namespace

bool conforms(const ContentType& type, const ContentType& target)
{
    // Tested here as well, so that empty types take no place in the cache.
    if (type.identifier.empty() || target.identifier.empty()) {
        return false;
    }
    // The MIME database answers under one process-wide lock; routing asks the same pairs for
    // every file, so each pair is asked once.
    static SharedCache<bool> answers(16384);
    // The newline keeps the pair apart in the key: without it "a" with "bc" and "ab" with "c"
    // would share one answer. Conformance has a direction, so the same two types swapped are a
    // separate entry.
    return answers.get(type.identifier + '\n' + target.identifier, [&] { return computeConforms(type, target); });
}

const ContentType& data()
{
    // Built on first use and kept until the program exits, so callers can hold the reference.
    static const ContentType type { octetStream };
    return type;
}

const ContentType& audio()
{
    static const ContentType type { audioFamily };
    return type;
}

const ContentType& movie()
{
    static const ContentType type { videoFamily };
    return type;
}

const ContentType& sourceCode()
{
    // To make a new language conform to this, add its type to sourceRoots, or to ownParents with
    // sourceFamily among its parents.
    static const ContentType type { sourceFamily };
    return type;
}

} // namespace lumaro::ContentTypes
