// The server ids of notifications that must not outlive this run (a proposal can only be
// answered while we hold it in memory), kept on disk so the next start can close them. A
// notification server's ids mean something only to the server instance that issued them, on
// the bus it ran on, so the ledger names both; another pair means those ids may belong to
// other programs' notifications now.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct NotificationLedger {
    std::string busId;      // org.freedesktop.DBus.GetId of the bus
    std::string serverName; // the unique name that owned org.freedesktop.Notifications
    std::vector<std::uint32_t> ids;

    friend bool operator==(const NotificationLedger&, const NotificationLedger&) = default;

    // $XDG_STATE_HOME/lumaro/notifications.json ($HOME/.local/state when the variable is unset
    // or not absolute).
    [[nodiscard]] static std::filesystem::path defaultPath();

    // Nothing when the file is missing or is not a ledger of ours.
    [[nodiscard]] static std::optional<NotificationLedger> read(const std::filesystem::path& file);
    // Replaces the file atomically (a reader sees the old ledger or the new one, never part of
    // one), making its folder when needed; false when it could not be written.
    [[nodiscard]] bool write(const std::filesystem::path& file) const;
};

} // namespace lumaro
