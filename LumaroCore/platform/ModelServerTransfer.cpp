#include "platform/ModelServerTransfer.h"

#include "platform/CancellationError.h"
#include "platform/ModelServerError.h"

#include <algorithm>
#include <memory>

#include <curl/curl.h>
#include <sys/socket.h>

namespace lumaro::ModelServerTransfer {

namespace {

void initializeCurl()
{
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialized)
        throw ModelServerError::clientFailure();
}

// The last guard: curl may only ever open a socket to a loopback address.
curl_socket_t openLoopbackSocket(void*, curlsocktype purpose, curl_sockaddr* address)
{
    if (purpose != CURLSOCKTYPE_IPCXN || !LoopbackEndpoint::isLoopbackAddress(&address->addr))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct Body {
    std::string bytes;
    bool oversized = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* context)
{
    auto* body = static_cast<Body*>(context);
    const size_t length = size * count;
    if (body->bytes.size() + length > maxResponseBytes) {
        body->oversized = true;
        return 0; // aborts the transfer
    }
    body->bytes.append(data, length);
    return length;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using ListPointer = std::unique_ptr<curl_slist, ListDeleter>;

// A refused option would silently weaken the transfer (a proxy used, a redirect followed):
// the request is then not made at all.
template <class Value>
void set(CURL* handle, CURLoption option, Value value)
{
    if (curl_easy_setopt(handle, option, value) != CURLE_OK)
        throw ModelServerError::clientFailure();
}

ListPointer appended(ListPointer list, const char* entry)
{
    curl_slist* longer = curl_slist_append(list.get(), entry);
    if (longer == nullptr)
        throw ModelServerError::clientFailure();
    (void)list.release();
    return ListPointer(longer);
}

// What the request needs to live as long as its transfer.
struct Setup {
    std::string url;
    ListPointer headers;
    ListPointer resolve;
    Body body;
};

void configure(CURL* handle, Setup& setup, const LoopbackEndpoint& endpoint, const std::string* postBody)
{
    for (const char* header : { "Content-Type: application/json", "Accept: application/json", "Expect:" })
        setup.headers = appended(std::move(setup.headers), header);
    set(handle, CURLOPT_URL, setup.url.c_str());
    set(handle, CURLOPT_PROTOCOLS_STR, "http");
    set(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    set(handle, CURLOPT_FOLLOWLOCATION, 0L);
    set(handle, CURLOPT_MAXREDIRS, 0L);
    set(handle, CURLOPT_PROXY, "");
    set(handle, CURLOPT_NOPROXY, "*");
    set(handle, CURLOPT_NOSIGNAL, 1L);
    set(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(handle, CURLOPT_OPENSOCKETFUNCTION, &openLoopbackSocket);
    set(handle, CURLOPT_WRITEFUNCTION, &collectBody);
    set(handle, CURLOPT_WRITEDATA, static_cast<void*>(&setup.body));
    set(handle, CURLOPT_HTTPHEADER, setup.headers.get());
    if (!endpoint.pinnedAddresses.empty()) {
        setup.resolve = appended(nullptr, endpoint.pinnedAddresses.c_str());
        set(handle, CURLOPT_RESOLVE, setup.resolve.get());
    }
    if (postBody) {
        set(handle, CURLOPT_POSTFIELDS, postBody->data());
        set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }
}

// Runs the transfer to its end. The multi interface lets a stop callback wake it at once;
// the wait is also re-checked against the continuous clock every second, since curl's own
// timers stop during a suspend.
CURLcode run(CURLM* multi, CURL* handle, ContinuousClock::time_point deadline, const std::stop_token& stop)
{
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            throw ModelServerError::clientFailure();
        if (running == 0)
            break;
        if (stop.stop_requested())
            throw CancellationError();
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - ContinuousClock::now());
        if (remaining.count() <= 0)
            throw ModelServerError::timedOut();
        const int waitMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(remaining.count(), 1000));
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
            throw ModelServerError::clientFailure();
    }
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;
    return result;
}

// Whether the server sent the first bytes of an HTTP answer before the transfer failed.
bool answered(CURL* handle)
{
    long headerBytes = 0;
    return curl_easy_getinfo(handle, CURLINFO_HEADER_SIZE, &headerBytes) == CURLE_OK && headerBytes > 0;
}

// Nothing listening, nothing said, or the connection dropped before any answer: the server
// is not answering. Something that answered, but not as HTTP (curl reads an answer without
// a status line as HTTP/0.9, which it refuses) or as broken HTTP: the answer is invalid.
ModelServerError failureOf(CURLcode result, const Body& body, bool answerStarted)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
        return ModelServerError::notAnswering();
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return answerStarted ? ModelServerError::invalidResponse() : ModelServerError::notAnswering();
    case CURLE_WRITE_ERROR:
        return body.oversized ? ModelServerError::invalidResponse() : ModelServerError::clientFailure();
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
        return ModelServerError::clientFailure();
    default:
        return ModelServerError::invalidResponse();
    }
}

} // namespace

Reply perform(const LoopbackEndpoint& endpoint, const std::string& path, const std::string* postBody,
    ContinuousClock::time_point deadline, const std::stop_token& stop)
{
    initializeCurl();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw ModelServerError::clientFailure();
    Setup setup;
    setup.url = endpoint.base + path;
    configure(easy.get(), setup, endpoint, postBody);

    if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK)
        throw ModelServerError::clientFailure();
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach { multi.get(), easy.get() };
    // Declared after the handles, so it is gone before they are cleaned up.
    const std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });

    const CURLcode result = run(multi.get(), easy.get(), deadline, stop);
    if (result != CURLE_OK)
        throw failureOf(result, setup.body, answered(easy.get()));
    Reply reply;
    if (curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &reply.status) != CURLE_OK)
        throw ModelServerError::invalidResponse();
    reply.body = std::move(setup.body.bytes);
    return reply;
}

} // namespace lumaro::ModelServerTransfer
