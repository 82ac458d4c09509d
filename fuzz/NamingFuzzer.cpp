// The naming functions on arbitrary text. Whatever comes in, a name part is valid UTF-8,
// holds no "/" and no NUL and does not start with "." (a hidden file); a complete file name
// is also non-empty and within 255 bytes. The extension comes from a file name as the file
// system can hold it (any UTF-8 but "/" and NUL, at most 255 bytes), as in the pipeline.
#include "FuzzSupport.h"

#include "files/FileNameParts.h"
#include "naming/NameTemplate.h"
#include "naming/NamingPolicy.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace lumaro;

void checkNamePart(const std::string& part, std::string_view what)
{
    fuzz::check(text::isValidUtf8(part), what);
    fuzz::check(part.find('/') == std::string::npos, what);
    fuzz::check(part.find('\0') == std::string::npos, what);
    fuzz::check(!part.starts_with('.'), what);
}

void checkFileName(const std::string& name)
{
    checkNamePart(name, "a file name is UTF-8 without / or NUL, not hidden");
    fuzz::check(!name.empty() && name.size() <= 255, "a file name has 1 to 255 bytes");
}

// A name the file system could hold, made of the fuzzer's bytes.
std::string realFileName(std::string_view bytes)
{
    std::string name = text::repairedUtf8(bytes);
    std::erase(name, '/');
    std::erase(name, '\0');
    return text::prefixFittingBytesByScalar(name, 255);
}

std::string extensionOf(fuzz::Input& input)
{
    static const std::array<std::string_view, 12> names { "Rapport annuel 2023.pdf", "photo.JPEG",
        "archive.tar.gz", ".bashrc", "sans extension", "Capture d’écran du 2024-03-01 10-00-00.png",
        "résumé.docx", "notes.", "a.b.c.d", "vidéo 🎬.mp4", "facture.été", "données.x-ms-excel-sheet" };
    const std::uint8_t pick = input.byte();
    if (pick < names.size())
        return FileNameParts::extension(std::string(names[pick]));
    return FileNameParts::extension(realFileName(input.text()));
}

std::string pickedOrText(fuzz::Input& input, std::initializer_list<std::string_view> choices)
{
    const std::uint8_t pick = input.byte();
    if (pick < choices.size())
        return std::string(*(choices.begin() + pick));
    return input.text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    NamingPolicy policy;
    policy.maxTitleLength = 1 + input.byte() % 120;
    const std::string extension = extensionOf(input);
    const std::optional<int> collisionIndex = input.byte() % 2 == 0 ? std::nullopt : std::optional<int>(input.byte() + 2);

    const std::string raw = input.text();
    const std::string sanitized = NamingPolicy::sanitize(raw);
    checkNamePart(sanitized, "a sanitised text is UTF-8 without / or NUL, not hidden");
    checkFileName(policy.fileName(raw, extension, collisionIndex));

    const auto title = policy.cleanTitle(raw);
    if (title) {
        checkNamePart(*title, "a clean title is UTF-8 without / or NUL, not hidden");
        fuzz::check(text::characterCount(*title) <= static_cast<std::size_t>(policy.maxTitleLength),
            "a clean title has at most maxTitleLength characters");
        checkFileName(policy.fileName(*title, extension, collisionIndex));
    }

    NameTemplate nameTemplate { input.text() };
    NameTemplate::Context context;
    context.title = title.value_or(raw);
    context.originalBaseName = input.text();
    context.kind = allKinds()[input.byte() % allKinds().size()];
    context.locale = pickedOrText(input, { "fr_FR", "en_US", "", "ar_EG", "th_TH@numbers=thai", "ja_JP@calendar=japanese" });
    context.timeZone = pickedOrText(input, { "", "Europe/Paris", "UTC", "America/St_Johns", "Pacific/Kiritimati" });
    if (input.byte() % 2 == 1) {
        // Within the clock's range: about 270 years either side of 1970.
        std::int32_t seconds = 0;
        for (int i = 0; i < 4; ++i)
            seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds) << 8 | input.byte());
        const int scale = 1 + input.byte() % 4;
        context.date = std::chrono::system_clock::time_point(std::chrono::seconds(std::int64_t { seconds } * scale));
    }
    const std::string rendered = nameTemplate.render(context);
    checkNamePart(rendered, "a rendered name is UTF-8 without / or NUL, not hidden");
    checkFileName(policy.fileName(rendered, extension, collisionIndex));
    return 0;
}
