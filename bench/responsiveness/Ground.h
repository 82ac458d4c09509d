// What a run finds on the disk, as a user's earlier runs would have left it. Shared by both
// sizes: five watched folders of 20,000 letters each, all older than the moment the folders
// were added, but for one letter per folder that came after it and that the start-up's
// catch-up must find. Per size N: a folder of N letters for the batch, an empty folder in
// automatic mode for the commits, and the store (N done records and the seven folders) with
// the settings: onboarded, fallback titles (nothing listens at the model's address), and an
// "autoThreshold" of 0.4, which fallback titles reach, so commits and selections happen.
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace lumaro::bench {

class Ground {
public:
    static constexpr int watchedFolders = 5;
    static constexpr int lettersPerFolder = 20000;

    // Writes the shared folders under root.
    explicit Ground(std::filesystem::path root);

    // Writes what the run of this size starts from.
    void prepare(int count) const;

    [[nodiscard]] const std::vector<std::filesystem::path>& watched() const { return watched_; }
    [[nodiscard]] std::filesystem::path batchFolder(int count) const;
    [[nodiscard]] std::filesystem::path automaticFolder(int count) const;
    // The store, the settings and the notification ledger of that size's run.
    [[nodiscard]] std::filesystem::path storeFile(int count) const;
    [[nodiscard]] std::filesystem::path settingsFile(int count) const;
    [[nodiscard]] std::filesystem::path ledgerFile(int count) const;
    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

private:
    [[nodiscard]] std::filesystem::path place(int count) const;

    std::filesystem::path root_;
    std::vector<std::filesystem::path> watched_;
    std::chrono::system_clock::time_point watchedSince_;
};

} // namespace lumaro::bench
