// A small HTTP/1.1 server on 127.0.0.1 (or ::1) for tests of clients: one thread per
// connection, one request per connection, answers from a handler the test sets. It can answer
// late, notice a client that went away while it waited, and records what it received.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumaro::testing {

struct HttpRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Waits this long before answering.
    std::chrono::milliseconds delay { 0 };
    // While waiting: give up when the client disconnects (as llama-server cancels its
    // generation), or go on regardless.
    bool stopWhenClientLeaves = true;
    // Sent as they are in place of an answer, for a server that does not speak HTTP or
    // speaks it wrongly.
    std::optional<std::string> raw;

    [[nodiscard]] static HttpResponse json(std::string body, int status = 200);
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    enum class Start {
        now,
        // The port is held from construction, but connections to it are refused until
        // startListening(): a server that comes up after its client has first looked for it.
        later,
    };

    // Takes an ephemeral port of 127.0.0.1, or of ::1. Throws std::system_error.
    explicit LoopbackHttpServer(Handler handler, bool ipv6 = false, Start start = Start::now);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void setHandler(Handler handler);
    // Starts answering; does nothing when it already does.
    void startListening();
    [[nodiscard]] int port() const { return port_; }
    // "http://127.0.0.1:PORT" (or "http://[::1]:PORT").
    [[nodiscard]] std::string origin() const;

    [[nodiscard]] std::vector<HttpRequest> requests() const;
    [[nodiscard]] int connections() const;
    // Requests whose client went away while the answer was delayed.
    [[nodiscard]] int abandoned() const;
    // Waits (at most limit) until at least count requests were abandoned.
    [[nodiscard]] bool waitForAbandoned(int count, std::chrono::milliseconds limit) const;
    // Waits (at most limit) until at least count requests were received.
    [[nodiscard]] bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void acceptLoop();
    void serve(int client);
    // False when the server stops or (if asked) the client leaves before the delay ends.
    bool waitOut(int client, const HttpResponse& response);

    int listener_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    bool ipv6_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Handler handler_;
    std::vector<HttpRequest> requests_;
    int connections_ = 0;
    int abandoned_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

} // namespace lumaro::testing
