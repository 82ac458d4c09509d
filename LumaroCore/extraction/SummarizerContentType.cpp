#include "extraction/Summarizer.h"

#include "platform/ContentTypes.h"

namespace lumaro {

// Types come from the name alone, never from the content, so that the eligibility test
// and the reader that later opens the file always agree.
std::optional<ContentType> Summarizer::contentType(const std::filesystem::path& file)
{
    return ContentTypes::forFileName(file);
}

} // namespace lumaro
