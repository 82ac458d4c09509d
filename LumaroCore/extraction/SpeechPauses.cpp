/*
 * Picks cut offsets by comparing the summed squares of samples over a sliding window. cuts works
 * out the equal places and the range allowed around each, and quietestPoint searches that range.
 */
#include "extraction/SpeechPauses.h"

#include <algorithm>

namespace lumaro::SpeechPauses {

namespace {

// Loudness is measured per 10 ms frame; the quiet stretch is a run of such frames.
constexpr std::size_t frameSamples = 160;
// 8000 / 160 = 50 frames.
constexpr std::size_t pauseFrames = pauseSamples / frameSamples;

std::uint64_t frameEnergy(std::span<const std::int16_t> frame)
{
    std::uint64_t energy = 0;
    for (const std::int16_t sample : frame)
        energy += static_cast<std::uint64_t>(static_cast<std::int64_t>(sample) * sample);
    return energy;
}

} // namespace

std::size_t quietestPoint(std::span<const std::int16_t> samples, std::size_t from, std::size_t to)
{
    // Clamping the end first keeps from <= to, so the subtraction below cannot wrap.
    to = std::min(to, samples.size());
    from = std::min(from, to);
    const std::size_t frames = (to - from) / frameSamples;
    if (frames <= pauseFrames)
        return from + (to - from) / 2;
    std::vector<std::uint64_t> energies(frames);
    for (std::size_t f = 0; f < frames; ++f)
        energies[f] = frameEnergy(samples.subspan(from + f * frameSamples, frameSamples));

    // A sliding sum over pauseFrames frames; the first quietest stretch wins.
    std::uint64_t sum = 0;
    for (std::size_t f = 0; f < pauseFrames; ++f)
        sum += energies[f];
    std::uint64_t quietest = sum;
    std::size_t quietestStart = 0;
    // With 60 frames the starts run from 0 to 10. Each step adds the entering frame and subtracts
    // the leaving one, instead of summing 50 again.
    for (std::size_t start = 1; start + pauseFrames <= frames; ++start) {
        sum += energies[start + pauseFrames - 1];
        sum -= energies[start - 1];
        if (sum < quietest) {
            quietest = sum;
            quietestStart = start;
        }
    }
    return from + quietestStart * frameSamples + pauseSamples / 2;
}

std::vector<std::size_t> cuts(std::span<const std::int16_t> samples, std::size_t parts, std::size_t reach)
{
    std::vector<std::size_t> offsets;
    const std::size_t total = samples.size();
    for (std::size_t i = 1; i < parts; ++i) {
        // Equals total * i / parts without forming that large product: 11 samples in 3 parts give
        // 3 * 2 + 2 * 2 / 3 = 7 for i = 2.
        const std::size_t equal = total / parts * i + total % parts * i / parts;
        const std::size_t earliest = offsets.empty() ? 0 : offsets.back() + 1;
        const std::size_t from = std::max(earliest, equal > reach ? equal - reach : 0);
        const std::size_t to = std::min(total, equal + reach);
        // No room is left after the previous cut, so fewer than parts - 1 offsets come back; empty
        // input gives none.
        if (from >= to)
            break;
        offsets.push_back(quietestPoint(samples, from, to));
    }
    return offsets;
}

} // namespace lumaro::SpeechPauses
