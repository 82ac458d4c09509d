#include "platform/ImageClassifier.h"

namespace lumaro {

namespace {

class NullImageClassifier final : public ImageClassifier {
public:
    [[nodiscard]] std::vector<Observation> classify(const Bitmap&, std::stop_token) const override { return {}; }
    [[nodiscard]] bool isAvailable() const override { return false; }
};

} // namespace

std::shared_ptr<const ImageClassifier> ImageClassifier::system()
{
    // No model ships and OpenCV's DNN module is not part of this build.
    static const std::shared_ptr<const ImageClassifier> classifier = std::make_shared<NullImageClassifier>();
    return classifier;
}

} // namespace lumaro
