// A store in a temporary folder for one test, and records with every field set, so each
// test says only what it is about.
#pragma once

#include "store/Store.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <memory>
#include <optional>

namespace lumaro::testing {

class StoreFolder {
public:
    [[nodiscard]] std::filesystem::path file() const { return folder_ / "data" / "lumaro" / "lumaro.sqlite"; }
    [[nodiscard]] std::unique_ptr<Store> open() const { return std::make_unique<Store>(file()); }

private:
    TemporaryFolder folder_;
};

// A store opened in a temporary folder, with its context at hand.
struct OpenStore {
    StoreFolder folder;
    std::unique_ptr<Store> store = folder.open();
    MainContext& context = store->mainContext();
};

// A date whose fraction of a second is exact in binary, so it survives the REAL column bit
// for bit: 2026-03-04 10:20:30.25 UTC plus `seconds`.
inline std::chrono::system_clock::time_point exactDate(int seconds = 0)
{
    using namespace std::chrono;
    return sys_days(2026y / March / 4) + 10h + 20min + 30s + 250ms + std::chrono::seconds(seconds);
}

inline std::shared_ptr<RenameRecord> makeRecord(const std::string& originalName, int seconds = 0,
    const std::string& statusRaw = "done", std::optional<Uuid> batchID = std::nullopt)
{
    RenameRecord::Fields fields;
    fields.id = Uuid::random();
    fields.date = exactDate(seconds);
    fields.folderPath = "/home/ana/Téléchargements";
    fields.originalName = originalName;
    fields.newName = "Facture EDF 2026-03.pdf";
    fields.device = 2049;
    fields.inode = 131077;
    fields.statusRaw = statusRaw;
    fields.sourceRaw = "model";
    fields.confidence = 0.875;
    fields.automatic = true;
    fields.batchID = batchID;
    return std::make_shared<RenameRecord>(fields);
}

inline std::shared_ptr<WatchedFolder> makeFolder(const std::string& path, int seconds = 0)
{
    auto folder = std::make_shared<WatchedFolder>(std::filesystem::path(path), std::vector<std::uint8_t> { 1, 0, 255 });
    folder->setAddedAt(exactDate(seconds));
    return folder;
}

} // namespace lumaro::testing
