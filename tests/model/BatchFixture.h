// A coordinator ready for batches of existing files: the road's coordinator (real reader
// worker, fallback titles, file names in the log) with a watched folder holding generated
// files, and the waits a batch test needs.
#pragma once

#include "model/RoadFixture.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace lumaro::testing {

// A letter of its own for each number, so every file gets a title of its own.
inline std::string letterNumber(int number)
{
    return std::string(letter) + "Référence du dossier " + std::to_string(number) + "\n";
}

class BatchRoad : public Road {
public:
    BatchRoad()
        : folder_(addFolder("Téléchargements"))
    {
    }

    [[nodiscard]] const std::shared_ptr<WatchedFolder>& folder() const { return folder_; }
    [[nodiscard]] std::filesystem::path path(const std::string& name) const
    {
        return std::filesystem::path(folder_->path()) / name;
    }
    std::filesystem::path write(const std::string& name, const std::string& content = letter)
    {
        return Road::write(folder_, name, content);
    }
    // Files scan0001.txt ... each with a letter of its own.
    std::vector<std::filesystem::path> writeScans(int count, int first = 1)
    {
        std::vector<std::filesystem::path> files;
        for (int number = first; number < first + count; ++number) {
            std::string name = std::to_string(number);
            name = "scan" + std::string(4 - std::min<std::size_t>(4, name.size()), '0') + name + ".txt";
            files.push_back(write(name, letterNumber(number)));
        }
        return files;
    }

    // Starts the analysis of the folder, waits for its listing and gives the batch shown, null
    // when none is.
    std::shared_ptr<Batch> analyse()
    {
        model().analyseExisting(folder_->id());
        static_cast<void>(QTest::qWaitFor([&] { return !model().listingBatch(); }, 120000));
        return model().batch();
    }
    // Runs the event loop until the batch has counted every job queued for it.
    [[nodiscard]] bool waitUntilAnalysed(const std::shared_ptr<Batch>& batch)
    {
        return QTest::qWaitFor([&] { return !batch->isAnalysing() && !model().handlingJob(); }, 120000);
    }
    // The file names of the items, in the order of the items.
    static std::vector<std::string> itemNames(const Batch& batch)
    {
        std::vector<std::string> names;
        for (const auto& item : batch.items())
            names.push_back(item.proposal.url.filename().string());
        return names;
    }

private:
    std::shared_ptr<WatchedFolder> folder_;
};

} // namespace lumaro::testing
