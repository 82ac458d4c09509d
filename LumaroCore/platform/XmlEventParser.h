// Event-driven parsing of one untrusted XML part (office formats), over expat. Office parts
// never carry a document type declaration, so one is refused outright: no entity beyond the
// five predefined ones is ever expanded, and nothing outside the bytes is ever loaded.
#pragma once

#include "platform/XmlEventHandler.h"

#include <string_view>

namespace lumaro {

namespace XmlEventParser {

enum class Outcome {
    completed, // the whole part was read
    stopped,   // the handler asked to stop
    malformed, // the part broke off or is not well-formed XML
    refused,   // the part declares a document type
};

// Feeds the handler every event up to the end, an error or a stop; what the handler
// gathered until then stays valid in every outcome.
[[nodiscard]] Outcome parse(std::string_view bytes, XmlEventHandler& handler);

} // namespace XmlEventParser

} // namespace lumaro
