/*
 * Splits an address with curl's URL parser, accepts it only for a loopback host and builds a fresh
 * http base from the parts it keeps. parse runs the steps: urlPart copies parts out, and
 * acceptHost judges the host. Address literals are decided without the resolver; the name
 * localhost is resolved, each result goes through isLoopbackAddress, and the accepted ones are
 * stored in pinnedAddresses.
 */
#include "platform/LoopbackEndpoint.h"

#include "text/Unicode.h"

#include <memory>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace lumaro {

namespace {

// 127.0.0.0/8.
bool isLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// curl allocates the text it returns, so it is copied and released with curl_free. A part the URL
// lacks gives nothing.
std::optional<std::string> urlPart(CURLU* url, CURLUPart what, unsigned int flags = 0)
{
    char* part = nullptr;
    if (curl_url_get(url, what, &part, flags) != CURLUE_OK || part == nullptr)
        return std::nullopt;
    std::string copy(part);
    curl_free(part);
    return copy;
}

// Expects an IPv4 or IPv6 entry, which the loopback test before the call ensures. IPv6 text gets
// brackets to keep its colons apart from the separators of the resolve entry.
std::string addressText(const addrinfo& entry)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = entry.ai_family == AF_INET
        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry.ai_addr)->sin_addr)
        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry.ai_addr)->sin6_addr);
    if (inet_ntop(entry.ai_family, raw, text, sizeof text) == nullptr)
        return {};
    return entry.ai_family == AF_INET6 ? "[" + std::string(text) + "]" : std::string(text);
}

// Resolves the name localhost; nothing unless every address it has is loopback.
std::optional<std::string> loopbackAddressesOfLocalhost()
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &found) != 0)
        return std::nullopt;
    std::string addresses;
    bool allLoopback = found != nullptr;
    // One address outside loopback ends the loop and discards the whole result, including
    // addresses already collected.
    for (const addrinfo* entry = found; entry != nullptr && allLoopback; entry = entry->ai_next) {
        allLoopback = LoopbackEndpoint::isLoopbackAddress(entry->ai_addr);
        const std::string text = allLoopback ? addressText(*entry) : std::string();
        if (!text.empty())
            addresses += (addresses.empty() ? "" : ",") + text;
    }
    freeaddrinfo(found);
    if (!allLoopback || addresses.empty())
        return std::nullopt;
    return addresses;
}

// Whether the host is a loopback literal; for the name localhost, its pinned addresses.
bool acceptHost(const std::string& host, const std::string& port, LoopbackEndpoint& endpoint)
{
    in_addr v4 {};
    in6_addr v6 {};
    // Brackets mark an IPv6 literal; the length test rules out an empty pair.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string literal = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, literal.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return isLoopback(v4);
    if (text::lowercased(host) != "localhost")
        return false;
    const auto addresses = loopbackAddressesOfLocalhost();
    if (!addresses)
        return false;
    endpoint.pinnedAddresses = host + ":" + port + ":" + *addresses;
    return true;
}

} // namespace

// The address must not be null. The family is checked before each cast, and other families are
// refused, as is an IPv4 loopback address mapped into IPv6.
bool LoopbackEndpoint::isLoopbackAddress(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return isLoopback(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

std::optional<LoopbackEndpoint> LoopbackEndpoint::parse(const std::string& text)
{
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    // The flag supplies 80 for an http address without a port, so base and the pinned entry both
    // name one.
    const auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = urlPart(url.get(), CURLUPART_PATH).value_or("");
    // A missing scheme also compares unequal and is refused. So is an IPv6 zone, which the rebuilt
    // address would not carry.
    if (scheme != "http" || !host || !port || urlPart(url.get(), CURLUPART_ZONEID))
        return std::nullopt;

    LoopbackEndpoint endpoint;
    if (!acceptHost(*host, *port, endpoint))
        return std::nullopt;
    // Removes every trailing slash: "/v1//" becomes "/v1", and "/" becomes empty, so a path can be
    // appended without doubling the slash.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    endpoint.base = "http://" + *host + ":" + *port + path;
    return endpoint;
}

} // namespace lumaro
