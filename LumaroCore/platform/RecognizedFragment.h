// One piece of recognised text and where it lies, in normalised image coordinates: both
// axes run from 0 to 1, the origin is the lower-left corner and y grows upwards.
#pragma once

#include <string>

namespace lumaro {

struct RecognizedFragment {
    struct Box {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        [[nodiscard]] double minX() const { return x; }
        [[nodiscard]] double midY() const { return y + height / 2; }
        friend bool operator==(const Box&, const Box&) = default;
    };

    std::string text;
    Box box;

    friend bool operator==(const RecognizedFragment&, const RecognizedFragment&) = default;
};

} // namespace lumaro
