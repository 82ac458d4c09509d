/*
 * Runs expat over a byte buffer and turns its C callbacks into calls on an XmlEventHandler.
 * parse() keeps a Session on its stack and gives expat the address, so the callbacks share the
 * handler and the flags. Callbacks return nothing, so they end a run by stopping the parser;
 * parse() then derives the outcome from the refused flag and expat's error code.
 */
#include "platform/XmlEventParser.h"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace lumaro::XmlEventParser {

namespace {

struct Session {
    XML_Parser parser = nullptr;
    XmlEventHandler* handler = nullptr;
    bool inCdata = false;
    // Separates a refusal from a handler's own stop, since both make expat report
    // XML_ERROR_ABORTED.
    bool refused = false;

    void stopIfAsked()
    {
        if (handler->stopRequested())
            XML_StopParser(parser, XML_FALSE);
    }
    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

Session& session(void* data) { return *static_cast<Session*>(data); }

void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& s = session(data);
    s.handler->startElement(name, XmlEventHandler::Attributes(attributes));
    s.stopIfAsked();
}

void onEnd(void* data, const XML_Char* name)
{
    auto& s = session(data);
    s.handler->endElement(name);
    s.stopIfAsked();
}

void onCharacters(void* data, const XML_Char* text, int length)
{
    auto& s = session(data);
    // Expat delivers CDATA text through this same callback, so only the flag set by the section
    // callbacks can keep it from the handler.
    if (s.inCdata || length <= 0)
        return;
    s.handler->characters(std::string_view(text, static_cast<std::size_t>(length)));
    s.stopIfAsked();
}

void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) { session(data).refuse(); }

void onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
    const XML_Char*, const XML_Char*)
{
    session(data).refuse();
}

void onCdataStart(void* data) { session(data).inCdata = true; }
void onCdataEnd(void* data) { session(data).inCdata = false; }

} // namespace

Outcome parse(std::string_view bytes, XmlEventHandler& handler)
{
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser)
        return Outcome::malformed;
    Session s { .parser = parser.get(), .handler = &handler };
    XML_SetUserData(parser.get(), &s);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetCdataSectionHandler(parser.get(), onCdataStart, onCdataEnd);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_Parse takes an int length, so the input goes in pieces: 2,500,000 bytes become
    // 1,048,576, 1,048,576 and 402,848, the last one marked final.
    constexpr std::size_t chunk = 1 << 20;
    std::size_t at = 0;
    // The body runs once even for empty input, so expat gets its final call and reports the
    // missing root element, giving malformed.
    do {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        const bool last = at + n == bytes.size();
        if (XML_Parse(parser.get(), bytes.data() + at, static_cast<int>(n), last ? XML_TRUE : XML_FALSE)
            != XML_STATUS_OK) {
            // Must come before the XML_ERROR_ABORTED test, which a refusal would also pass and so
            // be returned as stopped.
            if (s.refused)
                return Outcome::refused;
            if (XML_GetErrorCode(parser.get()) == XML_ERROR_ABORTED)
                return Outcome::stopped;
            return Outcome::malformed;
        }
        at += n;
    } while (at < bytes.size());
    return Outcome::completed;
}

} // namespace lumaro::XmlEventParser
