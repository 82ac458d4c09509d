// A temporary home folder for a whole test program: HOME and the XDG data, config, state
// and cache folders point inside it while the value lives, and it is removed afterwards.
#pragma once

#include "support/TemporaryFolder.h"

namespace lumaro::testing {

class IsolatedHome {
public:
    IsolatedHome();

    [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }

private:
    TemporaryFolder folder_;
};

} // namespace lumaro::testing
