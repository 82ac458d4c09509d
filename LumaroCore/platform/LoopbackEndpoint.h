// A model server's address as the client will use it: http on a loopback host only
// (127.0.0.0/8, ::1, or the name localhost when every address it resolves to is loopback).
// The address is rebuilt from its parts, so a user name, query or fragment never reaches the
// transfer, and the name localhost is pinned to the addresses checked here. Nothing connects.
#pragma once

#include <optional>
#include <string>

struct sockaddr;

namespace lumaro {

struct LoopbackEndpoint {
    // "http://host:port/path", without a trailing slash.
    std::string base;
    // A CURLOPT_RESOLVE entry for the name localhost; empty for an address literal.
    std::string pinnedAddresses;

    // Nothing when the text is not an http address on a loopback host.
    [[nodiscard]] static std::optional<LoopbackEndpoint> parse(const std::string& text);
    // Whether a socket address is on 127.0.0.0/8 or ::1.
    [[nodiscard]] static bool isLoopbackAddress(const sockaddr* address);
};

} // namespace lumaro
