// A coordinator in a process of its own that commits one proposal and ends, so that tests
// can end it at each step of the commit (LUMARO_TEST_ABORT_AT) and look at what it left.
//
//   lumaro-commit-once <store file> <settings file> <file> <base name>
//
// The proposal is the file as it is now: its identity, a fallback title. Prints the outcome
// ("committed <new name>", "unchanged" or "failed <text>") and exits 0 for any of them.
#include "model/AppModel.h"
#include "model/Notifier.h"
#include "platform/Notifications.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDBusConnection>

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
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <store file> <settings file> <file> <base name>\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    try {
        const std::filesystem::path storeFile = argv[1];
        lumaro::Store store(storeFile);
        // A commit posts nothing, so the notifier needs no bus.
        lumaro::Notifications notifications(QDBusConnection(QStringLiteral("none")),
            storeFile.parent_path() / "commit-once-notifications.json");
        lumaro::Notifier notifier(notifications);
        lumaro::AppModel model(store.mainContext(), notifier, lumaro::AppSettings(argv[2]));

        const auto outcome = model.commitRename(proposalFor(argv[3], argv[4]), argv[4], true);
        switch (outcome.kind) {
        case lumaro::AppModel::CommitOutcome::Kind::committed:
            std::printf("committed %s\n", outcome.record->newName().c_str());
            break;
        case lumaro::AppModel::CommitOutcome::Kind::unchanged:
            std::printf("unchanged\n");
            break;
        case lumaro::AppModel::CommitOutcome::Kind::failed:
            std::printf("failed %s\n", model.lastError().value_or("").c_str());
            break;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
