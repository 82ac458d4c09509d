// How the coordinator reads a file: a naming pipeline built from the current settings and the
// model's status, run off the main thread. Shared by the road of a new file, the batch and
// the titles a user edits. A model server that was missing for a reason that can pass is
// asked again before a file is read, once the last check is old (ModelStatus), so a server
// that started after us gives its titles without the user pressing anything.
#pragma once

#include "extraction/Summarizing.h"
#include "files/NamingPipeline.h"
#include "model/AppSettings.h"
#include "model/Lifetime.h"
#include "model/ModelStatus.h"

#include <qcorotask.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace lumaro {

class FileReading {
public:
    // The settings and the status outlive this; summarizer is what files are read through.
    FileReading(
        const AppSettings& settings, ModelStatus& modelStatus, std::shared_ptr<const Summarizing> summarizer);

    // A pipeline from the current settings: the "template" pattern, the model's titles when
    // its status says it is available (through the "modelEndpoint" and "modelName" settings),
    // the current locale, 60 characters and 255 bytes, reading through the summariser.
    [[nodiscard]] NamingPipeline makePipeline() const;

    // What a fresh pipeline made of one file. A failure (a reader's error, a worker that
    // crashed or missed its deadline) comes back as its text, never thrown. When the model's
    // status is due for a check, the check comes first and the pipeline follows its answer.
    struct Reading {
        std::optional<PipelineOutcome> outcome;
        std::string failure;
    };
    [[nodiscard]] QCoro::Task<Reading> read(std::filesystem::path url, std::stop_token stop) const;

private:
    const AppSettings& settings_;
    ModelStatus& modelStatus_;
    const std::shared_ptr<const Summarizing> summarizer_;
    Lifetime lifetime_;
};

} // namespace lumaro
