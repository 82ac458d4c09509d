// Nothing of the user's for a whole test program: HOME, the XDG data, config, state, cache
// and runtime folders point inside a temporary folder while the value lives (so no setting,
// store, autostart entry, user-dirs.dirs, thumbnailer or MIME override of the user's is read,
// and nothing is written there), the system folders are the standard ones whatever the
// session adds (a desktop's XDG_DATA_DIRS may name folders in the real home), and log lines
// go to standard error, never to the machine's journal. Children the tests start inherit all
// of it. The folder is removed afterwards.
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
