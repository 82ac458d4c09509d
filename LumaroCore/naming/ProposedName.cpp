/*
 * Builds the JSON schema for a title answer and converts between the struct and JSON under the one
 * key "title", so what toContent writes can be read back by fromContent.
 */
#include "naming/ProposedName.h"

namespace lumaro {

const Json& ProposedName::schema()
{
    static const Json schema = Json {
        { "type", "object" },
        { "properties",
            Json { { "title",
                Json { { "type", "string" },
                    { "description",
                        "Titre descriptif de 3 \xC3\xA0 6 mots, sans extension, sans date, sans ponctuation finale" } } } } },
        { "required", Json::array({ "title" }) },
        { "additionalProperties", false },
    };
    return schema;
}

ProposedName ProposedName::fromContent(std::string_view content)
{
    const Json answer = json::parse(content);
    // A bare string or an array is valid JSON too, so the shape is checked before the property is
    // looked up.
    if (!answer.is_object())
        throw DecodingError("ProposedName: not an object");
    return ProposedName { json::requiredString(answer, "title") };
}

Json ProposedName::toContent() const { return Json { { "title", title } }; }

} // namespace lumaro
