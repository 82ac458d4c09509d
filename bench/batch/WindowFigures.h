// The batch window over a batch of thousands of items, offscreen: what the interface thread
// spends on opening it again, on the two selection rules, on one typed character of a title
// and on renaming a part of the items, with the longest time between two turns of the event
// loop and the memory the open window holds. Each operation is checked for what it did.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lumaro {
class AppModel;
class Batch;
}

namespace lumaro::bench {

struct WindowFigure {
    std::string operation;
    double milliseconds = 0;
    // The longest time the event loop did not turn, within the operation.
    double longestStallMilliseconds = 0;
    // What the process holds more after the operation than before it.
    double mebibytes = 0;
    // Whether the operation did its work; a figure of one that did not is void.
    bool valid = false;
};

// The batch is the model's, analysed, every item proposed; `renamed` of them (at most all) are
// applied.
[[nodiscard]] std::vector<WindowFigure> measureBatchWindow(
    AppModel& model, const std::shared_ptr<Batch>& batch, std::size_t renamed);

} // namespace lumaro::bench
