// The coordinator's commit in a process of its own that commits one proposal and ends, so that tests
// can end it at each step of the commit (LUMARO_TEST_ABORT_AT) and look at what it left.
//
//   lumaro-commit-once <store file> <file> <base name>
//
// The proposal is the file as it is now: its identity, a fallback title. Prints the outcome
// ("committed <new name>", "unchanged" or "failed <text>") and exits 0 for any of them.
#include "model/AppLogger.h"
#include "model/FolderAccess.h"
#include "model/LastError.h"
#include "model/RenameJournal.h"
#include "model/StoreAccess.h"
#include "store/Store.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <filesystem>

namespace {

lumaro::Proposal proposalFor(const std::filesystem::path& file, const std::string& baseName)
{
    lumaro::Proposal proposal;
    proposal.id = lumaro::Uuid::random();
    proposal.url = file;
    proposal.identity = lumaro::FileIdentity::of(file);
    proposal.title = baseName;
    proposal.baseName = baseName;
    proposal.source = lumaro::ConfidenceScorer::Source::fallback;
    proposal.confidence = 0.5;
    return proposal;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <store file> <file> <base name>\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    try {
        const std::filesystem::path storeFile = argv[1];
        lumaro::Store store(storeFile);
        lumaro::LastError lastError;
        lumaro::StoreAccess access(store.mainContext(), lumaro::appLogger(), lastError);
        lumaro::FolderAccess folders(access);
        lumaro::RenameJournal journal(access, folders, lastError);

        using Kind = lumaro::RenameJournal::CommitOutcome::Kind;
        const auto outcome = journal.commitRename(proposalFor(argv[2], argv[3]), argv[3], true);
        switch (outcome.kind) {
        case Kind::committed:
            std::printf("committed %s\n", outcome.record->newName().c_str());
            break;
        case Kind::unchanged:
            std::printf("unchanged\n");
            break;
        case Kind::failed:
            std::printf("failed %s\n", lastError.get().value_or("").c_str());
            break;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
