/*
 * Serves scripted HTTP answers over a loopback socket. An acceptor thread polls the listening
 * socket and gives each accepted connection its own worker, which reads one request, records it,
 * calls the handler, waits out the answer's delay, sends the answer and closes. The mutex guards
 * the handler, the recorded requests, the counters and the worker list, and the condition variable
 * wakes callers waiting on the counts. An eventfd, written at destruction and never read, stops
 * the acceptor and the delayed workers.
 */
#include "support/LoopbackHttpServer.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumaro::testing {

namespace {

constexpr std::size_t maxRequestBytes = 4 << 20;

std::string lowercaseAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void sendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE, which would by default kill
        // the test process.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the client left
        sent += static_cast<std::size_t>(n);
    }
}

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Reads one request; false when the client sent nothing usable.
bool readRequest(int client, HttpRequest& request)
{
    std::string data;
    char buffer[16384];
    std::size_t headerEnd = std::string::npos;
    // The blank line may arrive split across two reads, so the whole buffer is searched again
    // after each one. Body bytes that came along with the headers stay in data and are taken over
    // below.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0 || data.size() > maxRequestBytes)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = data.substr(0, headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return false;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // lineEnd stands on the CRLF that ended the previous line, so the next header starts two bytes
    // later. head leaves out the closing blank line, so the last header has no CRLF: find gives
    // npos, substr takes the rest and the loop ends.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        // Lower-case keys let content-length be found however the client spelled it; a repeated
        // header keeps its last value.
        request.headers[lowercaseAscii(line.substr(0, colon))] = value;
    }
    std::size_t length = 0;
    if (const auto it = request.headers.find("content-length"); it != request.headers.end())
        length = std::stoul(it->second);
    if (length > maxRequestBytes)
        return false;
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::string formatted(const HttpResponse& response)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is taken from the body, and the connection is announced as closing because serve
    // closes it after one answer.
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    return head + response.body;
}

} // namespace

HttpResponse HttpResponse::json(std::string body, int status)
{
    HttpResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "application/json");
    response.body = std::move(body);
    return response;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, bool ipv6, Start start)
    : ipv6_(ipv6), handler_(std::move(handler))
{
    listener_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int bound = -1;
    if (ipv6) {
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        bound = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (bound != 0) {
        // close may overwrite errno, so the error from bind is saved first.
        const int error = errno;
        close(listener_);
        throw std::system_error(error, std::generic_category(), "bind");
    }
    sockaddr_storage actual {};
    socklen_t size = sizeof actual;
    // The address was bound with port 0, which lets the kernel choose; the chosen port has to be
    // read back, in network byte order.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&actual), &size);
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&actual)->sin6_port
                       : reinterpret_cast<sockaddr_in*>(&actual)->sin_port);
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (start == Start::now)
        startListening();
}

void LoopbackHttpServer::startListening()
{
    if (acceptor_.joinable())
        return;
    if (listen(listener_, 16) != 0)
        throw std::system_error(errno, std::generic_category(), "listen");
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    // Nobody reads the counter, so it stays above zero: this one write wakes the acceptor and the
    // workers in waitOut, including those that poll later.
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
    changed_.notify_all();
    // The acceptor is joined first because it alone adds workers; once it has ended, workers_ can
    // be walked without the lock. The descriptors are closed last, since the threads poll them
    // until they end.
    if (acceptor_.joinable())
        acceptor_.join();
    for (auto& worker : workers_)
        worker.join();
    close(listener_);
    close(wakeFd_);
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::string LoopbackHttpServer::origin() const
{
    return (ipv6_ ? std::string("http://[::1]:") : std::string("http://127.0.0.1:")) + std::to_string(port_);
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int LoopbackHttpServer::connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

int LoopbackHttpServer::abandoned() const
{
    std::lock_guard lock(mutex_);
    return abandoned_;
}

bool LoopbackHttpServer::waitForAbandoned(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return abandoned_ >= count; });
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void LoopbackHttpServer::acceptLoop()
{
    pollfd fds[2] = { { listener_, POLLIN, 0 }, { wakeFd_, POLLIN, 0 } };
    for (;;) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // The stop is checked before the listener, so a connection still pending at shutdown is
        // not accepted.
        if (fds[1].revents & POLLIN)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(mutex_);
        ++connections_;
        workers_.emplace_back([this, client] { serve(client); });
    }
}

// Waits in poll rather than in a plain sleep so that a stop or a departing client can end the
// delay early. Each round works out the time left against a fixed deadline, so wakeups do not
// lengthen the delay. With a delay of 0 it returns true before looking at the client, and such a
// request is never counted as abandoned.
bool LoopbackHttpServer::waitOut(int client, const HttpResponse& response)
{
    const auto until = std::chrono::steady_clock::now() + response.delay;
    bool clientLeft = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        // A descriptor of -1 is skipped: once the client left, only the delay and the stop count.
        pollfd fds[2] = { { clientLeft ? -1 : client, static_cast<short>(POLLIN | POLLRDHUP), 0 }, { wakeFd_, POLLIN, 0 } };
        poll(fds, 2, static_cast<int>(left.count()));
        if (fds[1].revents & POLLIN)
            return false;
        if (!clientLeft && (fds[0].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) {
            char probe;
            // Readable can mean more bytes or the end of the stream, and peeking tells them apart
            // without consuming anything. A result of 0 is an orderly end, so a client that shut
            // down only its sending side counts as gone too.
            if (recv(client, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
                clientLeft = true;
                {
                    std::lock_guard lock(mutex_);
                    ++abandoned_;
                }
                changed_.notify_all();
                if (response.stopWhenClientLeaves)
                    return false;
            }
        }
    }
}

void LoopbackHttpServer::serve(int client)
{
    HttpRequest request;
    if (readRequest(client, request)) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the handler runs, so waitForRequests can return while the answer is
            // still being made. The handler is copied here and called outside the lock: a slow one
            // does not hold up other connections, and it may call the server's own accessors
            // without deadlock.
            requests_.push_back(request);
            handler = handler_;
        }
        changed_.notify_all();
        const HttpResponse response = handler(request);
        if (waitOut(client, response))
            sendAll(client, response.raw ? *response.raw : formatted(response));
    }
    shutdown(client, SHUT_RDWR);
    close(client);
}

} // namespace lumaro::testing
