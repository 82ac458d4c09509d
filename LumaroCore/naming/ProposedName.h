// The structured answer asked of the language model: one string, "title". The schema goes to
// the server (which constrains its decoding to it) and into the prompt.
#pragma once

#include "text/Json.h"

#include <string>
#include <string_view>

namespace lumaro {

struct ProposedName {
    std::string title;

    static constexpr const char* schemaName = "ProposedName";
    // An object with the single required string property "title" and its guide text.
    [[nodiscard]] static const Json& schema();

    // Reads the model's answer. Throws DecodingError unless it is a JSON object whose
    // "title" is a string.
    [[nodiscard]] static ProposedName fromContent(std::string_view content);
    [[nodiscard]] Json toContent() const;
};

} // namespace lumaro
