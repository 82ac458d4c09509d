// A coordinator on the road of new files with what its watchers need around it: a folder
// panel that answers as the test says, a logind stand-in on a private "system bus" with the
// wake monitor listening to it, and waits for what the watchers bring.
#pragma once

#include "RoadFixture.h"
#include "appsupport/LogindStandIn.h"
#include "appsupport/ScriptedFolderPicker.h"
#include "platform/SleepMonitor.h"

#include <QTest>

#include <algorithm>
#include <chrono>

namespace lumaro::testing {

class Watch : public Road {
public:
    Watch()
        : logind_(systemBus_)
        , sleepMonitor_(systemBus_.connection(QStringLiteral("lumaro")))
    {
        model().setFolderPicker(&picker_);
        // The monitor asks who owns logind's name without waiting; wakes count once it knows.
        static_cast<void>(QTest::qWaitFor([this] { return sleepMonitor_.listening(); }, 20000));
    }

    [[nodiscard]] ScriptedFolderPicker& picker() { return picker_; }
    [[nodiscard]] LogindStandIn& logind() { return logind_; }
    [[nodiscard]] SleepMonitor& sleepMonitor() { return sleepMonitor_; }

    // A folder added through the panel, dated a minute back so that files written now are
    // well after it whatever the file system's clock granularity.
    std::shared_ptr<WatchedFolder> choose(const std::string& name)
    {
        const auto path = coordinator().root() / name;
        std::filesystem::create_directories(path);
        picker_.answer(path);
        model().chooseFolder();
        const auto folders = coordinator().context().fetchFolders();
        const auto found = std::ranges::find(folders, path.string(), &WatchedFolder::path);
        if (found == folders.end())
            return nullptr;
        (*found)->setAddedAt(std::chrono::system_clock::now() - std::chrono::minutes(1));
        coordinator().context().save();
        return *found;
    }

    [[nodiscard]] const PendingProposal* pendingFor(const std::filesystem::path& file) const
    {
        const auto& pending = const_cast<Watch*>(this)->model().pending();
        const auto found = std::ranges::find(
            pending, file, [](const PendingProposal& entry) { return entry.proposal.url; });
        return found == pending.end() ? nullptr : &*found;
    }

    // Runs the event loop until the file waits as a proposal; false when it never does.
    [[nodiscard]] bool waitForProposal(const std::filesystem::path& file)
    {
        return QTest::qWaitFor([&] { return pendingFor(file) != nullptr; }, 60000);
    }

private:
    ScriptedFolderPicker picker_;
    PrivateBus systemBus_;
    LogindStandIn logind_;
    SleepMonitor sleepMonitor_;
};

} // namespace lumaro::testing
