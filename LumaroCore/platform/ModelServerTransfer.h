// One HTTP/1.1 request to the local model server, over libcurl: to a checked loopback
// endpoint only, no proxy, no redirect, http only, a bounded body, aborted when the stop
// token fires or the deadline passes on the continuous clock. Every failure of the transfer
// becomes a ModelServerError here, once: no connection or no answer at all is notAnswering,
// an answer that is not HTTP or is broken HTTP is invalidResponse, the deadline is timedOut.
#pragma once

#include "platform/ContinuousClock.h"
#include "platform/LoopbackEndpoint.h"

#include <cstddef>
#include <stop_token>
#include <string>

namespace lumaro::ModelServerTransfer {

struct Reply {
    long status = 0;
    std::string body;
};

// The largest body read from the server.
inline constexpr std::size_t maxResponseBytes = 1 << 20;

// GET endpoint.base + path, or POST of the JSON body when there is one. Any HTTP status is a
// reply. Throws ModelServerError, or CancellationError once stop fires.
[[nodiscard]] Reply perform(const LoopbackEndpoint& endpoint, const std::string& path, const std::string* postBody,
    ContinuousClock::time_point deadline, const std::stop_token& stop);

} // namespace lumaro::ModelServerTransfer
