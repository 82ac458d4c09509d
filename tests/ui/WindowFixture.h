// What the windows' tests stand on: a real coordinator on temporary folders, the history's
// live query, and helpers that make proposals and records as the coordinator would.
#pragma once

#include "appsupport/Coordinator.h"
#include "model/PendingProposal.h"
#include "store/LiveQuery.h"
#include "store/RenameRecord.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace lumaro::testing {

// A proposal for a file of that name in the coordinator's downloads folder, made on disk.
[[nodiscard]] PendingProposal makeProposal(Coordinator& coordinator, const std::string& originalName,
    const std::string& title);
// A record saved in the store with that status, dated minutesAgo before now.
std::shared_ptr<RenameRecord> saveRecord(Coordinator& coordinator, const std::string& newName,
    const std::string& statusRaw, int minutesAgo = 1, bool automatic = false);
// Asks the model server of the settings, which nobody answers (the discard port of loopback),
// so the model status becomes unavailable.
void makeModelUnavailable(Coordinator& coordinator);

// Every row of the menu window (pending and recent) is shown and exactly as tall as it asks to
// be at its width, and the window is as tall as its content asks: nothing squashed, no gap.
void expectRowsAtTheirHeight(const QWidget& window);
// Delivers what the windows posted to themselves (layout requests, deferred shows).
void letLayoutsSettle();

class WindowFixture : public ::testing::Test {
protected:
    [[nodiscard]] PendingProposal proposal(const std::string& originalName, const std::string& title)
    {
        return makeProposal(coordinator, originalName, title);
    }
    std::shared_ptr<RenameRecord> record(const std::string& newName, const std::string& statusRaw,
        int minutesAgo = 1, bool automatic = false)
    {
        return saveRecord(coordinator, newName, statusRaw, minutesAgo, automatic);
    }

    // The widget named objectName inside parent; fails the test when there is none.
    template <class Widget = QWidget>
    [[nodiscard]] Widget* child(const QObject& parent, const char* objectName) const
    {
        auto* found = parent.findChild<Widget*>(QString::fromLatin1(objectName));
        EXPECT_NE(found, nullptr) << "no " << objectName;
        return found;
    }
    // Shown: visible in its window, with every parent up to the window visible.
    [[nodiscard]] static bool shown(const QWidget* widget);

    Coordinator coordinator;
};

} // namespace lumaro::testing
