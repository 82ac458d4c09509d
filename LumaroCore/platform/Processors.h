// How much of the machine this process may use.
#pragma once

namespace lumaro {

// The processors the calling thread may run on (its affinity mask, which a container or
// `taskset` narrows), at least 1.
[[nodiscard]] unsigned availableProcessors() noexcept;

} // namespace lumaro
