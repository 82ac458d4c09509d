// The gate in front of the pipeline: whether a file may be analysed, or the first reason
// why not. Tests on the name come first and touch nothing; one statx serves the type, flag
// and date tests; the marker test only asks for the attribute's size. Never fails.
#pragma once

#include "platform/FileOperations.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace lumaro::FileEligibility {

struct Options {
    // Reject files whose base name already describes them.
    bool genericOnly = false;
    // Reject files born more than 2 s before this (the date the folder was added).
    std::optional<std::chrono::system_clock::time_point> notBefore;

    friend bool operator==(const Options&, const Options&) = default;
};

// In declaration order, which is not the order of the tests.
enum class Rejection {
    missing,
    hidden,
    notRegularFile,
    temporary,
    unsupported,
    processed,
    notGeneric,
    tooOld,
    notLocal,
    locked,
};

[[nodiscard]] std::string_view rawValue(Rejection rejection);
// Only the ten exact case names make a rejection.
[[nodiscard]] std::optional<Rejection> rejectionFromRawValue(std::string_view raw);

// Whether a content reader handles the file's type, judged from its name without opening it.
using ContentTest = std::function<bool(const std::filesystem::path&)>;

// What the test consults besides the name: the content-type test of the summariser and the
// file-system calls.
struct Services {
    ContentTest canSummarize;
    const FileOperations* files = &FileOperations::system();
};

// The summariser's content-type test, Summarizer::canSummarize.
[[nodiscard]] const ContentTest& defaultContentTest();
[[nodiscard]] Services defaultServices();

[[nodiscard]] std::optional<Rejection> check(const std::filesystem::path& url, const Options& options);
[[nodiscard]] std::optional<Rejection> check(const std::filesystem::path& url, const Options& options,
    const Services& services);

} // namespace lumaro::FileEligibility
