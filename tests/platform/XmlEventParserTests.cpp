/*
 * Runs short documents through the parser and checks both the outcome it returns and the events it
 * delivered on the way. Recorder turns each callback into a string whose first character tells its
 * kind, so a parse can be compared as a plain list. It can also ask the parser to stop from within
 * a callback.
 */
#include "platform/XmlEventParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumaro::XmlEventHandler;
namespace XmlEventParser = lumaro::XmlEventParser;
using Outcome = lumaro::XmlEventParser::Outcome;

namespace {

// Records events as one line each.
class Recorder final : public XmlEventHandler {
public:
    std::vector<std::string> events;
    // Zero means never stop. The count covers all events but is checked only at a start element.
    std::size_t stopAfter = 0;
    void startElement(std::string_view name, const Attributes& attributes) override
    {
        // The value of attribute t follows the name with no separator, so w:t with t="s" ends in
        // w:ts.
        events.push_back("<" + std::string(name) + std::string(attributes.value("t").value_or("")));
        if (stopAfter && events.size() >= stopAfter)
            stopParsing();
    }
    void endElement(std::string_view name) override { events.push_back("/" + std::string(name)); }
    void characters(std::string_view text)
    override
    {
        // A parser may deliver one run of text in several calls; joining them keeps the expected
        // lists independent of where it splits.
        if (!events.empty() && events.back().starts_with("="))
            events.back() += text;
        else
            events.push_back("=" + std::string(text));
    }
};

} // namespace

TEST(XmlEventParser, ReportsQualifiedNamesAttributesAndPredefinedEntities)
{
    Recorder r;
    EXPECT_EQ(XmlEventParser::parse(R"(<w:p xmlns:w="u"><w:t t="s">a &amp; b&#233;<![CDATA[caché]]></w:t></w:p>)", r),
        Outcome::completed);
    EXPECT_EQ(r.events, (std::vector<std::string> { "<w:p", "<w:ts", "=a & bé", "/w:t", "/w:p" }));
}

TEST(XmlEventParser, RefusesDocumentTypesSoEntitiesNeverExpand)
{
    std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)";
    // Each entity holds ten references to the one before, so expanding lol9 would give 10^9 copies
    // of lol, about 3 GB.
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        laughs += "\">";
    }
    laughs += "]><a:p>&lol9;</a:p>";
    Recorder r;
    EXPECT_EQ(XmlEventParser::parse(laughs, r), Outcome::refused);
    EXPECT_TRUE(r.events.empty());

    Recorder external;
    EXPECT_EQ(XmlEventParser::parse(R"(<!DOCTYPE a SYSTEM "file:///etc/passwd"><a/>)", external), Outcome::refused);
    Recorder undeclared;
    // Without a document type the same kind of reference is a syntax error, not a refusal.
    EXPECT_EQ(XmlEventParser::parse("<a>&unknown;</a>", undeclared), Outcome::malformed);
}

TEST(XmlEventParser, KeepsWhatCameBeforeABreakOrAStop)
{
    Recorder broken;
    EXPECT_EQ(XmlEventParser::parse("<r><p>un</p><p>deu", broken), Outcome::malformed);
    // Index 2 follows the starts of r and p; whether the cut-off "deu" is delivered is left open.
    EXPECT_EQ(broken.events.at(2), "=un");
    Recorder stopped;
    stopped.stopAfter = 2;
    EXPECT_EQ(XmlEventParser::parse("<r><p>un</p><p>deux</p></r>", stopped), Outcome::stopped);
    // The stop comes at the start of the first p, so its text must not arrive as a third event.
    EXPECT_EQ(stopped.events.size(), 2u);
    Recorder empty;
    EXPECT_EQ(XmlEventParser::parse("", empty), Outcome::malformed);
}
