/*
 * Checks that proposals, pipeline outcomes and identifiers survive a trip through JSON or text,
 * and that malformed input is refused. The proposal tests start from one filled-in sample, change
 * a field or a key, and compare with the untouched value, so they lean on equality being exact.
 * Outcomes wrap that same proposal or a reason with an optional summary. Bad JSON is expected to
 * throw DecodingError, whereas Uuid::parse reports bad text through an empty optional.
 */
#include "files/PipelineOutcome.h"
#include "files/Proposal.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace lumaro {
namespace {

// Gives the optional identity and period a value too, so a field dropped by the coding shows up as
// an inequality. The id is random: two calls give unequal proposals, and a test that compares must
// copy one sample.
Proposal sampleProposal()
{
    Proposal proposal;
    proposal.id = Uuid::random();
    proposal.url = "/tmp/dossier/scan.pdf";
    proposal.identity = FileIdentity { 2049, 1234567 };
    proposal.title = "Facture électricité";
    proposal.baseName = "2026-03-01 Facture électricité";
    proposal.source = ConfidenceScorer::Source::model;
    proposal.confidence = 0.87;
    proposal.summary.kind = ContentSummary::Kind::pdf;
    proposal.summary.lines = { "Facture", "Électricité de mars" };
    proposal.summary.period = DocumentPeriodExtractor::Period { 3, 2026 };
    proposal.summarizeSeconds = 0.125;
    proposal.generateSeconds = 1.5;
    proposal.policy = NamingPolicy { 60, 255 };
    return proposal;
}

TEST(Proposal, NamesComeFromTheFieldsAtEachAccess)
{
    Proposal proposal = sampleProposal();
    EXPECT_EQ(proposal.fileName(), "2026-03-01 Facture électricité.pdf");
    EXPECT_EQ(proposal.originalName(), "scan.pdf");

    proposal.baseName = "Autre nom";
    EXPECT_EQ(proposal.fileName(), "Autre nom.pdf");
    // The limit counts the extension: 7 bytes less 4 for ".pdf" leave 3 for the base, hence "Aut".
    proposal.policy.maxFileNameBytes = 7;
    EXPECT_EQ(proposal.fileName(), "Aut.pdf");

    // A path without an extension adds nothing to the name, so all 5 bytes go to the base and
    // "Autre nom" is cut to "Autre".
    proposal.url = "/tmp/dossier/LISEZMOI";
    proposal.policy.maxFileNameBytes = 5;
    EXPECT_EQ(proposal.fileName(), "Autre");
}

TEST(Proposal, EqualityComparesEveryField)
{
    const Proposal proposal = sampleProposal();
    Proposal other = proposal;
    EXPECT_EQ(proposal, other);
    // Durations compare without tolerance: 0.125 against about 0.126 is already a different
    // proposal.
    other.summarizeSeconds += 0.001;
    EXPECT_NE(proposal, other);
    other = proposal;
    other.identity.reset();
    EXPECT_NE(proposal, other);
    other = proposal;
    other.id = Uuid::random();
    EXPECT_NE(proposal, other);
}

TEST(Proposal, CodingRoundTripsWithAndWithoutIdentity)
{
    const Proposal proposal = sampleProposal();
    const Json json = proposal.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // Comparing vectors fixes the order of the keys as well as their presence, so Json has to keep
    // insertion order.
    EXPECT_EQ(keys, (std::vector<std::string> { "id", "url", "identity", "title", "baseName", "source", "confidence",
                        "summary", "summarizeSeconds", "generateSeconds", "policy" }));
    EXPECT_EQ(json["source"], "model");
    EXPECT_EQ(json["identity"], (Json { { "device", 2049 }, { "inode", 1234567 } }));
    EXPECT_EQ(json["id"], proposal.id.string());
    // Going through dump and parse puts the numbers into text and back. 0.87 has no exact binary
    // form, so it must be printed with enough digits to give the same double.
    EXPECT_EQ(Proposal::fromJson(json::parse(json.dump())), proposal);

    Proposal withoutIdentity = proposal;
    withoutIdentity.identity.reset();
    const Json bare = withoutIdentity.toJson();
    // An absent identity is left out altogether, not written as null.
    EXPECT_FALSE(bare.contains("identity"));
    EXPECT_EQ(Proposal::fromJson(bare), withoutIdentity);
}

TEST(Proposal, DecodingRequiresEveryOtherKey)
{
    const Json json = sampleProposal().toJson();
    // "identity" is missing from this list because it is the one optional key.
    for (const char* key : { "id", "url", "title", "baseName", "source", "confidence", "summary", "summarizeSeconds",
             "generateSeconds", "policy" }) {
        SCOPED_TRACE(key);
        // A fresh copy per round keeps the other keys in place, so the exception can be put down
        // to this key.
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(static_cast<void>(Proposal::fromJson(missing)), DecodingError);
    }
    Json badSource = json;
    badSource["source"] = "modèle";
    EXPECT_THROW(static_cast<void>(Proposal::fromJson(badSource)), DecodingError);
    Json badId = json;
    badId["id"] = "pas-un-identifiant";
    EXPECT_THROW(static_cast<void>(Proposal::fromJson(badId)), DecodingError);
}

TEST(PipelineOutcome, CodesEitherCase)
{
    const auto made = PipelineOutcome::proposal(sampleProposal());
    const Json proposalJson = made.toJson();
    ASSERT_TRUE(proposalJson.contains("proposal"));
    EXPECT_EQ(PipelineOutcome::fromJson(proposalJson), made);

    ContentSummary summary;
    summary.lines = { "Bonjour" };
    const auto none = PipelineOutcome::nothing(PipelineOutcome::sameName, summary);
    const Json noneJson = none.toJson();
    EXPECT_EQ(noneJson["nothing"]["reason"], "Nom identique");
    EXPECT_EQ(PipelineOutcome::fromJson(noneJson), none);
    EXPECT_EQ(PipelineOutcome::fromJson(PipelineOutcome::nothing(PipelineOutcome::noUsableContent, std::nullopt).toJson()),
        PipelineOutcome::nothing("Aucun contenu exploitable", std::nullopt));
    // An object with neither known key is refused, and so is one with both: the case must be
    // unambiguous.
    EXPECT_THROW(static_cast<void>(PipelineOutcome::fromJson(Json { { "autre", 1 } })), DecodingError);
    Json both = proposalJson;
    both["nothing"] = noneJson["nothing"];
    EXPECT_THROW(static_cast<void>(PipelineOutcome::fromJson(both)), DecodingError);
    // Unknown keys beside the case are ignored, so an outcome can share its object with other data
    // such as a file path.
    Json line = noneJson;
    line["file"] = "/tmp/a.txt";
    EXPECT_EQ(PipelineOutcome::fromJson(line), none);
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndRoundTrip)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 50; ++i) {
        const Uuid id = Uuid::random();
        const std::string text = id.string();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth,
        // where the variant bits 10 leave 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(Uuid::parse(text), id);
        seen.insert(id);
    }
    // The set drops duplicates, so a repeated identifier would make it smaller than 50.
    EXPECT_EQ(seen.size(), 50u);
    // Parsing accepts lower case, but the text form is upper case.
    EXPECT_EQ(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // In order: empty, no hyphens, a last digit that is not hexadecimal, and a hyphen one place
    // late in a text that still has 36 characters, which a length check alone would let through.
    for (const char* bad : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
             "E621E1F8-C36C-495A-93FC0-C247A3E6E5F" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::parse(bad));
    }
}

} // namespace
} // namespace lumaro
