/*
 * Stores the ledger as one small JSON object and reads it back strictly. The keys and version that
 * write puts down are the ones read demands, so the two must change together. Any mismatch
 * discards the whole ledger rather than part of it.
 */
#include "platform/NotificationLedger.h"

#include "text/Json.h"

#include <QFile>
#include <QSaveFile>

#include <cstdlib>
#include <limits>
#include <system_error>

namespace lumaro {
namespace {

constexpr int ledgerVersion = 1;
// Far more than a user ever has waiting; a bigger file is not ours.
constexpr qint64 largestLedger = 1 << 20;

std::filesystem::path stateHome()
{
    // The first character test also turns away an empty variable, whose first character is the
    // terminator.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return state;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local" / "state";
}

QString qtPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

std::filesystem::path NotificationLedger::defaultPath()
{
    return stateHome() / "lumaro" / "notifications.json";
}

std::optional<NotificationLedger> NotificationLedger::read(const std::filesystem::path& file)
{
    QFile input(qtPath(file));
    // Checked before readAll, so an oversized file is never loaded; one of exactly 1048576 bytes
    // still passes.
    if (!input.open(QIODevice::ReadOnly) || input.size() > largestLedger)
        return std::nullopt;
    const auto bytes = input.readAll();
    try {
        const auto json = json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (json::requiredInt(json, "version") != ledgerVersion)
            return std::nullopt;
        NotificationLedger ledger {json::requiredString(json, "bus"), json::requiredString(json, "server"), {}};
        const auto& ids = json::member(json, "ids");
        if (!ids.is_array())
            return std::nullopt;
        for (const auto& id : ids) {
            // Tested at 64 bits before narrowing: 4294967296 would otherwise become id 0. A
            // negative number is not unsigned and is refused too.
            if (!id.is_number_unsigned() || id.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt;
            ledger.ids.push_back(id.get<std::uint32_t>());
        }
        return ledger;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

bool NotificationLedger::write(const std::filesystem::path& file) const
{
    std::error_code error;
    const auto folder = file.parent_path();
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error)
            return false;
        // Only a folder made here is restricted to its owner; an existing one keeps its
        // permissions. A failure here does not stop the write.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    const Json json {{"version", ledgerVersion}, {"bus", busId}, {"server", serverName}, {"ids", ids}};
    const auto text = json.dump();
    QSaveFile output(qtPath(file));
    if (!output.open(QIODevice::WriteOnly))
        return false;
    output.write(text.data(), static_cast<qint64>(text.size()));
    // A failed write above also surfaces here: commit then returns false and leaves the old file
    // in place.
    return output.commit();
}

} // namespace lumaro
