/*
 * Turns an EPUB archive into its title, date, cover and reading order in two XML passes. The first
 * finds the path of the package document; the second collects metadata, manifest items and spine
 * references as written. Ids become entry names only after the second pass, because the cover and
 * the spine refer to manifest items by id, and each href is resolved against the package's own
 * path. Parse results are ignored, so a damaged document still gives whatever its handler had
 * gathered.
 */
#include "extraction/EpubPackage.h"

#include "platform/XmlEventParser.h"
#include "text/Hex.h"
#include "text/Unicode.h"

#include <algorithm>
#include <map>

namespace lumaro {

namespace {

// A hostile package cannot make us keep more than this many items or spine references.
constexpr std::size_t maxItems = 10000;

// Returns a view into the given name, valid only as long as that name is.
std::string_view localName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

class ContainerHandler final : public XmlEventHandler {
public:
    std::optional<std::string> packagePath;

    void startElement(std::string_view name, const Attributes& attributes) override
    {
        if (localName(name) != "rootfile")
            return;
        const auto path = attributes.value("full-path");
        const auto type = attributes.value("media-type");
        // The first fitting entry wins and ends the parse. One without a media type is accepted,
        // while one with another type or an empty path is passed over.
        if (path && !path->empty() && (!type || *type == "application/oebps-package+xml")) {
            packagePath = std::string(*path);
            stopParsing();
        }
    }
    void endElement(std::string_view) override { }
    void characters(std::string_view) override { }
};

// Gathers the raw declarations without checking them against each other: a spine reference or
// cover id may name an item that does not exist, and read sorts that out afterwards.
class PackageHandler final : public XmlEventHandler {
public:
    struct Item {
        std::string href;
        std::string mediaType;
        std::string properties;
    };

    std::optional<std::string> title;
    std::optional<std::string> date;
    std::optional<std::string> coverId;
    std::map<std::string, Item> items;
    // The map sorts by id, so the order in which items were declared is kept here for the cover
    // search.
    std::vector<std::string> itemIds; // manifest order
    std::vector<std::string> spine;

    void startElement(std::string_view name, const Attributes& attributes) override
    {
        const std::string_view local = localName(name);
        if (local == "metadata") {
            inMetadata_ = true;
        } else if (inMetadata_ && (local == "title" || local == "date")) {
            // The pointer selects the field that the coming text belongs to. A first title that
            // turns out empty still counts as set, so a later one does not replace it.
            capturing_ = local == "title" ? &title : &date;
            if (*capturing_)
                capturing_ = nullptr; // the first one counts
            else
                text_.clear();
        } else if (inMetadata_ && local == "meta") {
            // Unlike title and date, a later cover entry replaces an earlier one.
            if (attributes.value("name") == std::optional<std::string_view>("cover"))
                if (const auto content = attributes.value("content"))
                    coverId = std::string(*content);
        } else if (local == "item" && items.size() < maxItems) {
            const auto id = attributes.value("id");
            const auto href = attributes.value("href");
            // The first item with an id wins. Checking before both inserts keeps itemIds free of
            // duplicates and in step with the map.
            if (id && href && !items.contains(std::string(*id))) {
                items[std::string(*id)] = Item { std::string(*href), std::string(attributes.value("media-type").value_or("")),
                    std::string(attributes.value("properties").value_or("")) };
                itemIds.emplace_back(*id);
            }
        } else if (local == "itemref" && spine.size() < maxItems) {
            // Items marked as not linear lie outside the main reading order, so they are left out
            // of the spine.
            if (attributes.value("linear") == std::optional<std::string_view>("no"))
                return;
            if (const auto id = attributes.value("idref"))
                spine.emplace_back(*id);
        }
    }
    // A parser may deliver one text in several pieces, so the field is filled only at its end tag.
    void endElement(std::string_view name) override
    {
        const std::string_view local = localName(name);
        if (local == "metadata") {
            inMetadata_ = false;
        } else if (capturing_ && (local == "title" || local == "date")) {
            *capturing_ = text::trimmedWithNewlines(text_);
            capturing_ = nullptr;
        }
    }
    void characters(std::string_view text) override
    {
        // At most 4096 bytes are kept per field: with 4000 held and 200 arriving, 96 are added.
        if (capturing_ && text_.size() < 4096)
            text_.append(text.substr(0, 4096 - text_.size()));
    }

private:
    bool inMetadata_ = false;
    // Points at title or date in this same object, so the handler must not be copied or moved
    // while a field is being captured.
    std::optional<std::string>* capturing_ = nullptr;
    std::string text_;
};

// Matches whole words between spaces: "nav cover-image" contains "cover-image", but
// "cover-image-alt" does not.
bool hasWord(std::string_view list, std::string_view word)
{
    std::size_t start = 0;
    while (start < list.size()) {
        // The last word has no space after it; min turns the failed search into the end of the
        // list.
        const std::size_t end = std::min(list.find(' ', start), list.size());
        if (list.substr(start, end - start) == word)
            return true;
        start = end + 1;
    }
    return false;
}


} // namespace

std::optional<std::string> EpubPackage::resolve(const std::string& base, const std::string& relative)
{
    std::string decoded;
    for (std::size_t i = 0; i < relative.size(); ++i) {
        // Escapes are decoded before the path is split, so an escaped ".." or slash is folded like
        // a plain one. A fragment or query is cut only at an unescaped mark: "a%20b.xhtml#c2"
        // gives "a b.xhtml", while "%23" stays in the name as '#'.
        if (relative[i] == '%' && i + 2 < relative.size() && text::hexDigitValue(relative[i + 1]) >= 0 && text::hexDigitValue(relative[i + 2]) >= 0) {
            decoded += static_cast<char>(text::hexDigitValue(relative[i + 1]) * 16 + text::hexDigitValue(relative[i + 2]));
            i += 2;
        } else if (relative[i] == '#' || relative[i] == '?') {
            break;
        } else {
            decoded += relative[i];
        }
    }
    // Checked after decoding, so an escaped leading slash is caught too. A link that is only a
    // fragment is empty by now and names no entry.
    if (decoded.empty() || decoded.front() == '/' || decoded.find("://") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    // Both calls add to the same parts, so ".." in the relative path can remove folders of the
    // base. Base "OEBPS/content.opf" leaves OEBPS, and "../img/c.jpg" then gives "img/c.jpg".
    const auto push = [&parts](std::string_view path, bool dropLast) -> bool {
        std::size_t start = 0;
        std::vector<std::string_view> pieces;
        // The <= makes even an empty path give one piece, so the pop_back below always has
        // something to remove.
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            pieces.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        if (dropLast)
            pieces.pop_back();
        for (const auto piece : pieces) {
            if (piece.empty() || piece == ".")
                continue;
            if (piece == "..") {
                // Nothing is left to step out of, so the path would leave the archive root.
                if (parts.empty())
                    return false;
                parts.pop_back();
            } else {
                parts.emplace_back(piece);
            }
        }
        return true;
    };
    // The base has to go first, without its file name. Empty parts mean the path folded to the
    // root itself, which is no entry.
    if (!push(base, true) || !push(decoded, false) || parts.empty())
        return std::nullopt;
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return joined;
}

std::optional<EpubPackage> EpubPackage::read(const ZipReader& archive)
{
    const auto container = archive.data("META-INF/container.xml");
    if (!container)
        return std::nullopt;
    ContainerHandler located;
    (void)XmlEventParser::parse(*container, located);
    if (!located.packagePath)
        return std::nullopt;
    // This path counts from the archive root, so it is used as an entry name directly and later
    // serves as the base for each href.
    const std::string packagePath = *located.packagePath;
    const auto opf = archive.data(packagePath);
    if (!opf)
        return std::nullopt;
    PackageHandler package;
    (void)XmlEventParser::parse(*opf, package);

    EpubPackage book;
    // An empty element counts as no title, so callers need not test for an empty string.
    if (package.title && !package.title->empty())
        book.title = package.title;
    if (package.date && !package.date->empty())
        book.date = package.date;
    // Gives nothing both for an id missing from the manifest and for an href that cannot be
    // resolved.
    const auto entryOf = [&](const std::string& id) -> std::optional<std::string> {
        const auto found = package.items.find(id);
        if (found == package.items.end())
            return std::nullopt;
        return resolve(packagePath, found->second.href);
    };
    // EPUB 3 marks the cover in the manifest; EPUB 2 names it in a meta element.
    for (const auto& id : package.itemIds) {
        // Each id in itemIds was put into the map too, so this lookup adds no entry. The first
        // marked item ends the search even if its path does not resolve; the older form is then
        // tried.
        if (hasWord(package.items[id].properties, "cover-image")) {
            book.coverEntry = entryOf(id);
            break;
        }
    }
    if (!book.coverEntry && package.coverId) {
        const auto found = package.items.find(*package.coverId);
        // The named item may be a page rather than a picture, so its media type must say image.
        if (found != package.items.end() && found->second.mediaType.starts_with("image/"))
            book.coverEntry = entryOf(*package.coverId);
    }
    // Spine order and repeated references are kept; those without a usable entry are dropped, so
    // positions can differ from the package's own list.
    for (const auto& id : package.spine) {
        if (auto entry = entryOf(id))
            book.spineEntries.push_back(std::move(*entry));
    }
    return book;
}

} // namespace lumaro
