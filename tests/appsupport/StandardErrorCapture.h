// Everything written to file descriptor 2 while the capture runs, so a test reads the lines a
// component really wrote to standard error. The descriptor is given back by text() or at the
// end of the value, whichever comes first.
#pragma once

#include <string>

namespace lumaro::testing {

class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture and gives what was written.
    [[nodiscard]] std::string text();

private:
    void restore();

    int saved_ = -1;
    int capture_ = -1;
};

} // namespace lumaro::testing
