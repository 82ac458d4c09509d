// SpeechRecognizer over PocketSphinx (5prealpha, as Debian ships it). Utterances are cut by
// the decoder's own voice-activity detection, as in its continuous-listening mode.
#include "platform/SpeechRecognizer.h"

#include "text/Dates.h"
#include "text/Unicode.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Samples handed to the decoder at a time (a quarter of a second): the stop token is
// checked between them.
constexpr std::size_t feedPiece = 4000;

struct ModelFiles {
    fs::path acoustic;
    fs::path languageModel;
    fs::path dictionary;
};

// For a folder named en-us this needs en-us/en-us/mdef, one of en-us.lm.bin, en-us.lm or
// en-us.lm.DMP, and one of cmudict-en-us.dict or en-us.dict. The first file found in each list
// wins, so the order of the names is the order of preference. With any of the three parts absent
// the result is empty.
std::optional<ModelFiles> modelFiles(const fs::path& folder)
{
    const std::string name = folder.filename().string();
    std::error_code error;
    ModelFiles files;
    files.acoustic = folder / name;
    if (!fs::is_regular_file(files.acoustic / "mdef", error))
        return std::nullopt;
    for (const char* suffix : { ".lm.bin", ".lm", ".lm.DMP" }) {
        if (fs::is_regular_file(folder / (name + suffix), error)) {
            files.languageModel = folder / (name + suffix);
            break;
        }
    }
    for (const fs::path& candidate : { folder / ("cmudict-" + name + ".dict"), folder / (name + ".dict") }) {
        if (fs::is_regular_file(candidate, error)) {
            files.dictionary = candidate;
            break;
        }
    }
    if (files.languageModel.empty() || files.dictionary.empty())
        return std::nullopt;
    return files;
}

// "en-us" -> "en_US"; nothing for a folder name that is not a language and region.
std::optional<std::string> localeOfFolder(std::string_view name)
{
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 >= name.size())
        return std::nullopt;
    // Only the first dash becomes an underscore; the region is whatever follows it.
    return text::lowercased(name.substr(0, dash)) + "_" + text::uppercased(name.substr(dash + 1));
}

// Undoes localeOfFolder for a lower-case folder name: "en_US" becomes "en-us" again.
std::string folderOfLocale(std::string_view locale)
{
    std::string folder = text::lowercased(locale);
    std::replace(folder.begin(), folder.end(), '_', '-');
    return folder;
}

void silenceLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// Owns one decoder and keeps an utterance open between calls, because the decoder takes audio only
// inside a started one. begin must succeed before the first feed; after that, whoever ends an
// utterance starts the next at once. Recognised lines gather in results_ until finish hands them
// over.
class PocketSphinxSession final : public SpeechRecognizer::Session {
public:
    explicit PocketSphinxSession(ps_decoder_t* decoder) : decoder_(decoder) { }
    ~PocketSphinxSession() override { ps_free(decoder_); }
    // A copy would free the same decoder twice.
    PocketSphinxSession(const PocketSphinxSession&) = delete;
    PocketSphinxSession& operator=(const PocketSphinxSession&) = delete;

    bool begin() { return ps_start_utt(decoder_) == 0; }

    void feed(std::span<const std::int16_t> samples, std::stop_token stop) override
    {
        // 10000 samples go in as pieces of 4000, 4000 and 2000, with a look at the stop token
        // before each.
        while (!samples.empty() && !stop.stop_requested()) {
            const std::size_t count = std::min(samples.size(), feedPiece);
            // The two FALSE arguments mean that the search runs now and that this is not the whole
            // utterance, so more pieces may follow.
            if (ps_process_raw(decoder_, samples.data(), count, FALSE, FALSE) < 0)
                return;
            samples = samples.subspan(count);
            const bool inSpeech = ps_get_in_speech(decoder_) != 0;
            // The first quiet piece after speech closes the utterance; quiet before any speech
            // leaves it open. For quiet, speech, speech, quiet, one utterance ends after the
            // fourth piece. The flag is a member, so speech may span several feed calls.
            if (inSpeech) {
                inUtterance_ = true;
            } else if (inUtterance_) {
                endUtterance();
                ps_start_utt(decoder_);
                inUtterance_ = false;
            }
        }
    }

    std::vector<std::string> finish(std::stop_token stop) override
    {
        // After a stop the open utterance is left undecided, but lines already finished are still
        // returned.
        if (!stop.stop_requested()) {
            // Speech that runs up to the end of the audio has had no quiet piece to close it, so
            // it is closed here.
            endUtterance();
            ps_start_utt(decoder_);
            inUtterance_ = false;
        }
        // Leaves an empty list behind, so a later finish does not return the same lines again.
        return std::exchange(results_, {});
    }

private:
    // The utterance is ended first so that the hypothesis is the final one. Its text belongs to
    // the decoder and is therefore copied into results_ before the caller starts another
    // utterance. No hypothesis, or one that is blank after trimming, adds no line.
    void endUtterance()
    {
        if (ps_end_utt(decoder_) < 0)
            return;
        std::int32_t score = 0;
        const char* hypothesis = ps_get_hyp(decoder_, &score);
        if (!hypothesis)
            return;
        std::string line = text::trimmedWithNewlines(text::repairedUtf8(hypothesis));
        if (!line.empty())
            results_.push_back(std::move(line));
    }

    ps_decoder_t* decoder_;
    bool inUtterance_ = false;
    std::vector<std::string> results_;
};

class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    explicit PocketSphinxRecognizer(fs::path root) : root_(std::move(root)) { }

    // True whether or not a model is installed; installedLocales tells that.
    bool isAvailable() const override { return true; }

    std::vector<std::string> installedLocales() const override
    {
        std::vector<std::string> locales;
        std::error_code error;
        // A root that is missing or unreadable gives an empty list, not an exception.
        fs::directory_iterator it(root_, error);
        if (error)
            return locales;
        for (const auto& entry : it) {
            if (!entry.is_directory(error) || !modelFiles(entry.path()))
                continue;
            if (auto locale = localeOfFolder(entry.path().filename().string()))
                locales.push_back(*locale);
        }
        // Directory order is unspecified; sorting makes the language fallback in supportedLocale
        // pick the same locale each time.
        std::sort(locales.begin(), locales.end());
        return locales;
    }

    // Tries the whole locale first, then the language alone. With en_GB and en_US installed,
    // "en-us" gives en_US by the first loop, while another English region gives en_GB, the first
    // in sorted order.
    std::optional<std::string> supportedLocale(std::string_view equivalentTo) const override
    {
        const std::vector<std::string> installed = installedLocales();
        std::string requested(equivalentTo);
        std::replace(requested.begin(), requested.end(), '-', '_');
        for (const auto& locale : installed) {
            if (text::equalsIgnoringCase(locale, requested))
                return locale;
        }
        const std::string language = text::languageCode(requested);
        if (language.empty())
            return std::nullopt;
        for (const auto& locale : installed) {
            if (text::languageCode(locale) == language)
                return locale;
        }
        return std::nullopt;
    }

    std::unique_ptr<Session> startSession(std::string_view locale) const override
    {
        const auto files = modelFiles(root_ / folderOfLocale(locale));
        if (!files)
            return nullptr;
        silenceLibraryLog();
        // Name and value pairs ended by nullptr; TRUE asks for strict parsing, so an unknown name
        // fails instead of being passed over.
        cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE,
            "-hmm", files->acoustic.c_str(),
            "-lm", files->languageModel.c_str(),
            "-dict", files->dictionary.c_str(),
            nullptr);
        if (!config)
            return nullptr;
        ps_decoder_t* decoder = ps_init(config);
        // Released before the null check, so it is let go whether or not ps_init succeeded.
        cmd_ln_free_r(config); // the decoder keeps its own reference
        if (!decoder)
            return nullptr;
        auto session = std::make_unique<PocketSphinxSession>(decoder);
        // On failure the session goes out of scope and its destructor frees the decoder.
        if (!session->begin())
            return nullptr;
        return session;
    }

private:
    fs::path root_;
};

} // namespace

std::shared_ptr<const SpeechRecognizer> makePocketSphinxRecognizer(fs::path root)
{
    return std::make_shared<PocketSphinxRecognizer>(std::move(root));
}

} // namespace lumaro
