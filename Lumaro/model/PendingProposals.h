// The proposals for new files that wait for the user, oldest first, and what happens to them:
// accepted as proposed or with an edited title, ignored, all ignored at once, or removed with
// their notification. Each operation looks the proposal up by its id, which is all a
// notification answer carries, so a second answer for the same proposal only reports it as
// out of date. A file waiting here is in hand: the road does not take it up again.
#pragma once

#include "files/FileIdentity.h"
#include "model/FileReading.h"
#include "model/LastError.h"
#include "model/Notifier.h"
#include "model/ObservedValue.h"
#include "model/PendingProposal.h"
#include "model/RenameJournal.h"

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

class PendingProposals : public ObservedValue<std::vector<PendingProposal>> {
public:
    PendingProposals(RenameJournal& journal, const FileReading& reading, Notifier& notifier, LastError& lastError);

    // Appends the proposal and posts its notification.
    void add(PendingProposal proposal);
    // Whether a waiting proposal is for this file.
    [[nodiscard]] bool holds(const FileIdentity& identity) const;

    // Identifiers are taken by value: a caller may pass one held in the list these change.
    // Renames the file to the proposal's base name, or to the base name of an edited title.
    // A failed rename or an empty title keeps the proposal pending.
    void accept(Uuid id, const std::optional<std::string>& title = std::nullopt);
    // Drops the proposal and marks its file "ignored" (when it still is the proposal's file).
    void ignore(Uuid id);
    void ignoreAll();
    // Drops every entry with this id and withdraws its notification, found or not.
    void remove(Uuid id);
    // Drops every proposal of the folder, with their notifications.
    void removeFolder(const Uuid& folderID);

private:
    // A copy of the pending proposal with this id; when there is none, its notification is
    // withdrawn and lastError says the proposal is out of date.
    [[nodiscard]] std::optional<PendingProposal> current(const Uuid& id);

    RenameJournal& journal_;
    const FileReading& reading_;
    Notifier& notifier_;
    LastError& lastError_;
};

} // namespace lumaro
