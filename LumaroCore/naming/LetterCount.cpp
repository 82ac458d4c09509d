/*
 * Counts scalars rather than visible characters, so the result can exceed the number of characters
 * a reader sees.
 */
#include "naming/LetterCount.h"

#include "text/Unicode.h"

namespace lumaro {

std::int64_t letterCount(std::string_view text)
{
    std::int64_t count = 0;
    for (char32_t scalar : text::scalars(text))
        count += text::isLetterScalar(scalar) ? 1 : 0;
    return count;
}

} // namespace lumaro
