/*
 * Tests place a file first and then make its proposal, because the identity is read from the disk
 * at that moment; a file changed afterwards is still described by the earlier identity.
 */
#include "appsupport/CommitFixtures.h"

#include <fstream>
#include <stdexcept>

namespace lumaro::testing {

Proposal proposalFor(const std::filesystem::path& file, const std::string& baseName,
    ConfidenceScorer::Source source, double confidence)
{
    Proposal proposal;
    proposal.id = Uuid::random();
    proposal.url = file;
    proposal.identity = FileIdentity::of(file);
    // Title and base name are the same text, as if the template added nothing.
    proposal.title = baseName;
    proposal.baseName = baseName;
    proposal.source = source;
    proposal.confidence = confidence;
    proposal.policy = NamingPolicy { 60, 255 };
    return proposal;
}

std::filesystem::path placeFile(const std::filesystem::path& folder, std::string_view name, std::string_view content)
{
    const std::filesystem::path file = folder / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Writing by size keeps NUL bytes in the content.
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

} // namespace lumaro::testing
