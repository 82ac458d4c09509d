// Text recognition with boxes, over Tesseract 5 and its LSTM engine. Each thread keeps one
// engine, initialised for the languages it was last asked for, and reuses it.
// recognize() either returns every text line of the image, or throws TextRecognitionError
// (or CancellationError on a stop request): never a partial result.
#pragma once

#include "platform/Bitmap.h"
#include "platform/RecognizedFragment.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro::TextRecognizer {

// How long one page may take, on the continuous clock.
inline constexpr std::chrono::seconds pageDeadline { 30 };

// The engine's language codes for locale identifiers: "fr-FR" -> "fra", "en-US" -> "eng".
// Languages without installed data are left out; an empty result means English.
[[nodiscard]] std::vector<std::string> engineLanguages(const std::vector<std::string>& locales);

// The text lines of the image, in the engine's order, with normalised lower-left boxes.
[[nodiscard]] std::vector<RecognizedFragment> recognize(const Bitmap& image, const std::vector<std::string>& locales,
    std::stop_token stop = {}, std::chrono::nanoseconds deadline = pageDeadline);

} // namespace lumaro::TextRecognizer
