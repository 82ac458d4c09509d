// The figure the application's benchmarks stand beside: files per second through the default
// pipeline in this process, fallback titles. It counts the proposals it made, so the caller
// can check that it timed real work and not a failure.
#pragma once

#include "files/NamingPipeline.h"
#include "platform/ContinuousClock.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace lumaro::bench {

[[nodiscard]] inline double inProcessFilesPerSecond(const std::vector<std::filesystem::path>& files,
    std::size_t& proposals)
{
    const NamingPipeline pipeline(
        nullptr, std::string(NameTemplate::defaultPattern), "fr_FR", NamingPolicy { 60, 255 });
    (void)pipeline.propose(files.front()); // the engines come up before the clock starts
    const auto start = ContinuousClock::now();
    for (const auto& file : files) {
        if (pipeline.propose(file).asProposal())
            ++proposals;
    }
    return static_cast<double>(files.size()) / std::chrono::duration<double>(ContinuousClock::now() - start).count();
}

} // namespace lumaro::bench
