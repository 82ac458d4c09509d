// One entry of the coordinator's job queue: a file a folder watcher reported, or an existing
// file of a batch analysis (with the retry flag, files marked "skipped" are read again).
#pragma once

#include "platform/Uuid.h"

#include <filesystem>
#include <memory>
#include <variant>

namespace lumaro {

class Batch;

struct Job {
    struct Watched {
        std::filesystem::path url;
        Uuid folderID;
    };
    struct Existing {
        std::filesystem::path url;
        std::shared_ptr<Batch> batch;
        bool retry = false;
    };

    std::variant<Watched, Existing> value;

    [[nodiscard]] static Job watched(std::filesystem::path url, const Uuid& folderID)
    {
        return { Watched { std::move(url), folderID } };
    }
    [[nodiscard]] static Job existing(std::filesystem::path url, std::shared_ptr<Batch> batch, bool retry)
    {
        return { Existing { std::move(url), std::move(batch), retry } };
    }
};

} // namespace lumaro
