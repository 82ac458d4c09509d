/*
 * Prints and keeps each measurement, then judges the kept ones by size and by goal. Everything in
 * the summary is worked out again from measurements_, looked up by operation name and count. The
 * sizes stand in the order they were first measured, which sets the table's columns and which two
 * sizes are compared for growth. Pointers from find lead into that vector, so they hold only until
 * the next add.
 */
#include "responsiveness/Report.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace lumaro::bench {

namespace {

    constexpr double stallGoalMs = 50;
    constexpr double analysisGoalRatio = 1.10;
    constexpr double windowGoalKiBPerItem = 2;

    // Within what two sizes' figures count as the same: noise at small figures, then a quarter.
    bool sameStall(double small, double large) { return large <= std::max(small * 1.25, small + 15); }
    // The fixed allowance decides below 16 MiB and the quarter above: 10 may become 14, 100 may
    // become 125. For stalls the two meet at 60 ms.
    bool sameMemory(double small, double large) { return large <= std::max(small * 1.25, small + 4); }

    // One size's two columns: the longest stall, the peak memory growth and a mark.
    std::string figure(const Measurement* measured)
    {
        // The 30 characters match the width of a filled figure: 2 + 17 + 2 + 8, and one for the
        // mark.
        if (!measured)
            return std::string(29, ' ') + "-";
        char text[64];
        std::snprintf(text, sizeof text, "  %17.1f  %8.1f%c", measured->stall.longestMs,
            measured->peakGrowthMiB(),
            !measured->worked      ? '!'
                : measured->inTime ? ' '
                                   : '*');
        return text;
    }

    // The name and spaces up to that many characters: printf's widths count bytes, not letters.
    std::string padded(const std::string& text, std::size_t width)
    {
        // Counts the bytes that do not continue a UTF-8 character: "é" is C3 A9, and A9 & C0 gives
        // 80, so the pair counts once.
        const auto letters = static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        // Both are unsigned, so without the comparison a text longer than the width would ask for
        // a huge number of spaces.
        return text + std::string(width > letters ? width - letters : 0, ' ');
    }

    double windowKiBPerItem(const Measurement& reopened)
    {
        // Uses the resident memory after the repaints have settled, not the peak, so only what the
        // window keeps is counted. Growth of 15,000 KiB at 10,000 items gives 1.5.
        return static_cast<double>(reopened.residentAfterKiB - reopened.residentBeforeKiB) / reopened.count;
    }

} // namespace

void Report::add(Measurement measured)
{
    std::printf(
        "%6d  %-40s stall %8.1f ms (at %6.2f s)  peak +%7.1f MiB, resident %7.1f MiB  in %7.2f s  %s%s\n",
        measured.count, padded(measured.operation, 44).c_str(), measured.stall.longestMs,
        measured.stall.atSeconds, measured.peakGrowthMiB(),
        static_cast<double>(measured.residentAfterKiB) / 1024.0, measured.seconds, measured.check.c_str(),
        !measured.worked      ? "  [NOT DONE: the figures are void]"
            : measured.inTime ? ""
                              : "  [past the time limit]");
    // Shows the line while the next operation runs, even when the output goes to a file or a pipe.
    std::fflush(stdout);
    measurements_.push_back(std::move(measured));
}

const Measurement* Report::find(const std::string& operation, int count) const
{
    const auto found = std::find_if(measurements_.begin(), measurements_.end(),
        [&](const Measurement& m) { return m.operation == operation && m.count == count; });
    // The first match wins, so a second measurement of the same operation and count would not be
    // seen here. Callers must expect null, for an operation not measured at that size.
    return found == measurements_.end() ? nullptr : &*found;
}

std::vector<int> Report::counts() const
{
    std::vector<int> counts;
    for (const auto& measured : measurements_)
        if (std::find(counts.begin(), counts.end(), measured.count) == counts.end())
            counts.push_back(measured.count);
    return counts;
}

bool Report::allWorked() const
{
    // True for an empty report as well, since all_of holds when there is nothing to test.
    return std::all_of(
        measurements_.begin(), measurements_.end(), [](const Measurement& m) { return m.worked; });
}

void Report::printSummary() const
{
    printTable();
    printGoals();
}

void Report::printTable() const
{
    const std::vector<int> sizes = counts();
    std::printf("\nlongest stall (ms) and peak memory growth (MiB) per operation; * past the time limit, ! "
                "not done\n");
    std::printf("%s", padded("operation", 44).c_str());
    for (const int count : sizes)
        std::printf("  %7d: stall ms  peak MiB ", count);
    std::printf("\n");
    // Collected in the order of measuring, so the rows follow the run. An operation missing at one
    // size still gets its row, with a dash there.
    std::vector<std::string> operations;
    for (const auto& measured : measurements_)
        if (std::find(operations.begin(), operations.end(), measured.operation) == operations.end())
            operations.push_back(measured.operation);
    for (const auto& operation : operations) {
        std::printf("%s", padded(operation, 44).c_str());
        for (const int count : sizes)
            std::printf("  %s", figure(find(operation, count)).c_str());
        std::printf("\n");
    }
}

void Report::printGoals() const
{
    const std::vector<int> sizes = counts();
    std::printf("\ngoals\n");
    int over = 0;
    for (const auto& measured : measurements_) {
        if (measured.stall.longestMs > stallGoalMs) {
            std::printf("  stall over %.0f ms: %d, %s: %.1f ms\n", stallGoalMs, measured.count,
                measured.operation.c_str(), measured.stall.longestMs);
            ++over;
        }
    }
    if (over == 0)
        std::printf("  no stall over %.0f ms: met\n", stallGoalMs);
    for (const int count : sizes) {
        const Measurement* closed = find(analysisClosed, count);
        const Measurement* open = find(analysisOpen, count);
        if (closed && open) {
            // 5.4 s open against 5.0 s closed gives 1.08 and meets the goal; 6.0 s gives 1.20 and
            // does not. An open analysis past the limit fails whatever the ratio, because its
            // seconds stop at the limit and not at the end of the work.
            const double ratio = open->seconds / closed->seconds;
            std::printf("  %d: analysis with the window open %.2f s against %.2f s closed, x%.2f: %s\n",
                count, open->seconds, closed->seconds, ratio,
                open->inTime && ratio <= analysisGoalRatio ? "met" : "not met");
        }
        if (const Measurement* reopened = find(reopening, count)) {
            const double perItem = windowKiBPerItem(*reopened);
            std::printf("  %d: batch window %.2f KiB per item: %s\n", count, perItem,
                perItem < windowGoalKiBPerItem ? "met" : "not met");
        }
    }
    // Growth needs two different sizes; a list such as 1000,1000 counts as one.
    if (sizes.size() < 2)
        return;
    int grown = 0;
    for (const auto& measured : measurements_) {
        if (measured.count != sizes.front())
            continue;
        // Only the first and the last size are compared. With three sizes the middle one appears
        // in the table and in the goals above, but not here.
        const Measurement* large = find(measured.operation, sizes.back());
        if (!large)
            continue;
        const bool stall = sameStall(measured.stall.longestMs, large->stall.longestMs);
        const bool memory = sameMemory(measured.peakGrowthMiB(), large->peakGrowthMiB());
        if (stall && memory)
            continue;
        ++grown;
        std::printf("  grows from %d to %d: %s (stall %.1f -> %.1f ms, memory %.1f -> %.1f MiB)\n",
            sizes.front(), sizes.back(), measured.operation.c_str(), measured.stall.longestMs,
            large->stall.longestMs, measured.peakGrowthMiB(), large->peakGrowthMiB());
    }
    if (grown == 0)
        std::printf("  the same figures at %d and %d: met\n", sizes.front(), sizes.back());
}

} // namespace lumaro::bench
