/*
 * Turns a bitmap into text lines with normalised boxes by driving a Tesseract engine held per
 * thread. Locales are mapped to engine codes, filtered by the data files found on disk and joined
 * with "+"; the joined string is the key under which the thread's engine is reused or replaced. A
 * recognition loads the pixels, runs under a monitor that polls the stop token and the deadline,
 * then walks the results line by line. Image and results are cleared from the engine however the
 * call ends, while the loaded models stay for the next one.
 */
#include "platform/TextRecognizer.h"

#include "platform/CancellationError.h"
#include "platform/ContinuousClock.h"
#include "platform/TextRecognitionError.h"
#include "text/Dates.h"
#include "text/Unicode.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace lumaro::TextRecognizer {

namespace {

// Tesseract's data files are named after ISO 639-2/T codes (with a script for Chinese).
std::string engineCode(const std::string& locale)
{
    static const std::map<std::string, std::string, std::less<>> codes {
        { "ar", "ara" }, { "cs", "ces" }, { "da", "dan" }, { "de", "deu" }, { "el", "ell" }, { "en", "eng" },
        { "es", "spa" }, { "fi", "fin" }, { "fr", "fra" }, { "he", "heb" }, { "hu", "hun" }, { "it", "ita" },
        { "ja", "jpn" }, { "ko", "kor" }, { "nb", "nor" }, { "nl", "nld" }, { "no", "nor" }, { "pl", "pol" },
        { "pt", "por" }, { "ro", "ron" }, { "ru", "rus" }, { "sv", "swe" }, { "tr", "tur" }, { "uk", "ukr" },
        { "zh", "chi_sim" },
    };
    const std::string language = text::languageCode(locale);
    // Traditional script is settled before the table, which knows only one code per language:
    // "zh-Hant" and "zh-TW" give "chi_tra", other "zh" locales fall through to "chi_sim".
    if (language == "zh" && (locale.find("Hant") != std::string::npos || locale.find("TW") != std::string::npos)) {
        return "chi_tra";
    }
    const auto found = codes.find(language);
    return found == codes.end() ? std::string() : found->second;
}

bool hasData(const std::string& code)
{
    std::vector<std::filesystem::path> folders;
    // The variable may name the data folder itself or its parent, so both are tried, ahead of the
    // system folders.
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix != '\0') {
        folders.emplace_back(prefix);
        folders.emplace_back(std::filesystem::path(prefix) / "tessdata");
    }
    folders.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
    folders.emplace_back("/usr/share/tesseract-ocr/4.00/tessdata");
    // With an error_code, a folder that is absent or unreadable counts as not found instead of
    // throwing.
    std::error_code ignored;
    for (const auto& folder : folders) {
        if (std::filesystem::is_regular_file(folder / (code + ".traineddata"), ignored)) {
            return true;
        }
    }
    return false;
}

struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    std::string languages;
};

// The reference is good until the same thread asks for other languages, which destroys the engine
// behind it. The key is the plain string, so "eng+fra" and "fra+eng" cause a reload.
tesseract::TessBaseAPI& engine(const std::string& languages)
{
    thread_local Engine current;
    if (!current.api || current.languages != languages) {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            throw TextRecognitionError(TextRecognitionError::Case::engineUnavailable);
        }
        api->SetPageSegMode(tesseract::PSM_AUTO);
        // Keep the engine's diagnostics off the user's terminal and journal.
        api->SetVariable("debug_file", "/dev/null");
        // Replaced only once Init has succeeded, so a failure leaves the previous engine and its
        // key matching.
        current.api = std::move(api);
        current.languages = languages;
    }
    return *current.api;
}

// Reaches the monitor as a bare pointer, so it and the token it points to must outlive the
// Recognize call.
struct Watch {
    const std::stop_token* stop;
    ContinuousClock::time_point deadline;
};

bool shouldCancel(void* context, int /*words*/)
{
    const auto* watch = static_cast<const Watch*>(context);
    return watch->stop->stop_requested() || ContinuousClock::now() >= watch->deadline;
}

std::string withoutTrailingBreaks(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::vector<std::string> engineLanguages(const std::vector<std::string>& locales)
{
    std::vector<std::string> result;
    for (const auto& locale : locales) {
        const std::string code = engineCode(locale);
        // Codes are compared rather than locales, so "nb" and "no" together give a single "nor".
        // The caller's order is kept.
        if (!code.empty() && hasData(code) && std::find(result.begin(), result.end(), code) == result.end()) {
            result.push_back(code);
        }
    }
    return result;
}

std::vector<RecognizedFragment> recognize(const Bitmap& image, const std::vector<std::string>& locales,
    std::stop_token stop, std::chrono::nanoseconds deadline)
{
    if (!image.isValid()) {
        throw TextRecognitionError(TextRecognitionError::Case::invalidImage);
    }
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    std::string languages;
    for (const auto& code : engineLanguages(locales)) {
        languages += (languages.empty() ? "" : "+") + code;
    }
    if (languages.empty()) {
        // This fallback is not looked up on disk; if its data is absent, Init fails and engine()
        // throws engineUnavailable.
        languages = "eng";
    }
    tesseract::TessBaseAPI& api = engine(languages);
    // Covers the throws below as well as the normal return. The result iterator is declared later
    // and so is destroyed before Clear runs.
    struct ClearOnExit {
        tesseract::TessBaseAPI& api;
        ~ClearOnExit() { api.Clear(); }
    } clear { api };

    api.SetImage(image.pixels.data(), image.width, image.height, Bitmap::channels,
        static_cast<int>(image.bytesPerLine()));
    // Screen captures and rendered pages carry no resolution; 300 dpi matches both well
    // enough and keeps the engine from guessing aloud.
    api.SetSourceResolution(300);

    // The clock starts here, so time spent loading the engine is not charged to the deadline.
    const Watch watch { &stop, ContinuousClock::now() + deadline };
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &shouldCancel;
    monitor.cancel_this = const_cast<Watch*>(&watch);
    const int status = api.Recognize(&monitor);
    // The order decides which error is reported: a stop request wins over a missed deadline, and
    // both win over the engine's status. A run that completes too late is discarded too.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    if (ContinuousClock::now() >= watch.deadline) {
        throw TextRecognitionError(TextRecognitionError::Case::timedOut);
    }
    if (status != 0) {
        throw TextRecognitionError(TextRecognitionError::Case::invalidImage);
    }

    std::vector<RecognizedFragment> fragments;
    std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
    if (!line) {
        return fragments;
    }
    // Doubles keep the divisions below from truncating. In an image 200 pixels high, a line whose
    // bottom is at 50 gets the lower edge 1 - 50/200 = 0.75.
    const double width = image.width;
    const double height = image.height;
    do {
        // In a do-while, continue jumps to the condition, so Next still moves on from a skipped
        // line.
        if (line->Empty(tesseract::RIL_TEXTLINE)) {
            continue;
        }
        // The text comes from new[] and belongs to the caller, hence the array form of the
        // pointer.
        const std::unique_ptr<char[]> utf8(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!utf8 || !line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
            continue;
        }
        RecognizedFragment fragment;
        fragment.text = withoutTrailingBreaks(text::repairedUtf8(utf8.get()));
        // Pixels from the top-left corner become fractions from the lower-left corner.
        fragment.box = { left / width, 1.0 - bottom / height, (right - left) / width, (bottom - top) / height };
        fragments.push_back(std::move(fragment));
    } while (line->Next(tesseract::RIL_TEXTLINE));
    return fragments;
}

} // namespace lumaro::TextRecognizer
