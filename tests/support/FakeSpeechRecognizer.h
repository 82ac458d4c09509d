// A speech recogniser stand-in with one installed locale: it gives fixed results, or hangs
// until its stop token fires, and counts what happened to it.
#pragma once

#include "platform/SpeechRecognizer.h"

#include <atomic>
#include <memory>

namespace lumaro::testing {

struct FakeSpeechRecognizer final : SpeechRecognizer {
    struct Counters {
        std::atomic<int> sessions = 0;
        std::atomic<long> samples = 0;
        std::atomic<int> stopsSeen = 0;
    };

    std::vector<std::string> results;
    bool hangs = false;
    bool available = true;
    std::string installed = "en_US";
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();

    bool isAvailable() const override { return available; }
    std::vector<std::string> installedLocales() const override { return { installed }; }
    std::optional<std::string> supportedLocale(std::string_view equivalentTo) const override;
    std::unique_ptr<Session> startSession(std::string_view locale) const override;
};

} // namespace lumaro::testing
