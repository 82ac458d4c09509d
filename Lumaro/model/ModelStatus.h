// Whether titles can come from the local model server the settings name, or the French
// reason why not. Only refresh() writes the status; the windows and the pipeline read it.
#pragma once

#include "model/AppSettings.h"
#include "model/ObservedValue.h"
#include "naming/FoundationNameGenerator.h"
#include "platform/ModelServer.h"

#include <qcorotask.h>

#include <memory>

namespace lumaro {

class ModelStatus : public ObservedValue<FoundationNameGenerator::Availability> {
public:
    using Availability = FoundationNameGenerator::Availability;

    // Available until the first answer. The settings outlive this.
    explicit ModelStatus(const AppSettings& settings);

    // Asks the server of the settings (off the main thread, up to a couple of seconds),
    // stores the answer and, when the model is there, asks the server to load it.
    QCoro::Task<> refresh();
    // The model server the settings name, made afresh so a changed setting applies at once.
    [[nodiscard]] std::shared_ptr<ModelServer> makeServer() const;

private:
    const AppSettings& settings_;
};

} // namespace lumaro
