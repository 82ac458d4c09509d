// Image classification into labelled observations. Optional: with a user-configured ONNX
// model the system would run it through OpenCV DNN; this build has no such backend, so
// system() gives the null classifier, which reports no labels for any picture.
#pragma once

#include "platform/Bitmap.h"

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace lumaro {

class ImageClassifier {
public:
    struct Observation {
        std::string identifier;
        float confidence = 0; // 0 to 1
        friend bool operator==(const Observation&, const Observation&) = default;
    };

    virtual ~ImageClassifier() = default;
    // Observations in the backend's order; a backend error is thrown as std::runtime_error.
    [[nodiscard]] virtual std::vector<Observation> classify(const Bitmap& image, std::stop_token stop) const = 0;
    // Whether this backend can ever give labels.
    [[nodiscard]] virtual bool isAvailable() const = 0;

    // The process's classifier, chosen once.
    [[nodiscard]] static std::shared_ptr<const ImageClassifier> system();
};

} // namespace lumaro
