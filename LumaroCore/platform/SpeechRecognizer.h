// Speech to text on this computer. A locale is installed when its model is present on disk;
// models are never downloaded. A session takes 16 kHz mono samples and gives one result per
// recognised utterance, in order, results without words left out. Sessions honour their stop
// token between pieces of audio, so a caller past its deadline gets control back promptly.
// A session is used by one thread at a time; separate sessions may run side by side.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class SpeechRecognizer {
public:
    class Session {
    public:
        virtual ~Session() = default;
        virtual void feed(std::span<const std::int16_t> samples, std::stop_token stop) = 0;
        // Ends the current utterance and gives the results since the session started or last
        // finished. The session can then be fed again, with audio that need not follow on.
        [[nodiscard]] virtual std::vector<std::string> finish(std::stop_token stop) = 0;
    };

    virtual ~SpeechRecognizer() = default;

    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Identifiers in the "en_US" form.
    [[nodiscard]] virtual std::vector<std::string> installedLocales() const = 0;
    // The installed locale that serves a requested one: the same locale, else one of the same
    // language; absent when none is installed.
    [[nodiscard]] virtual std::optional<std::string> supportedLocale(std::string_view equivalentTo) const = 0;
    // Absent when the locale's model cannot be loaded.
    [[nodiscard]] virtual std::unique_ptr<Session> startSession(std::string_view locale) const = 0;
};

// Where Debian's pocketsphinx-en-us puts its model; other languages go beside it in the same
// layout (<root>/<ll-cc>/<ll-cc>/ acoustic model, <ll-cc>.lm.bin, a .dict dictionary).
inline constexpr std::string_view pocketSphinxModelRoot = "/usr/share/pocketsphinx/model";

// The recogniser over PocketSphinx, with the models found under root.
[[nodiscard]] std::shared_ptr<const SpeechRecognizer> makePocketSphinxRecognizer(
    std::filesystem::path root = std::filesystem::path(pocketSphinxModelRoot));

} // namespace lumaro
