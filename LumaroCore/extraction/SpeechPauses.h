// Where recorded speech (16 kHz mono) can be cut without cutting a word: in the middle of
// its quietest half second near the wanted place. A piece cut at pauses is a run of whole
// utterances, which the recogniser decodes alone as well as within the whole recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumaro::SpeechPauses {

// Samples in the stretch of quiet looked for: half a second, about the pause after which
// the recogniser itself ends an utterance.
inline constexpr std::size_t pauseSamples = 8000;

// The offset in [from, to) at the middle of the quietest pauseSamples lying inside that
// range (the middle of the range when it is shorter). The range is clamped to the samples.
[[nodiscard]] std::size_t quietestPoint(std::span<const std::int16_t> samples, std::size_t from, std::size_t to);

// parts - 1 increasing offsets that cut the samples into pieces of about equal length, each
// cut at the quietest point within reach samples of its equal place.
[[nodiscard]] std::vector<std::size_t> cuts(std::span<const std::int16_t> samples, std::size_t parts,
    std::size_t reach);

} // namespace lumaro::SpeechPauses
