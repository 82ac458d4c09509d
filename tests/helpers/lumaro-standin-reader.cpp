// A stand-in for the reading worker, started by the client's tests in its place. It speaks
// the worker's protocol and misbehaves on purpose, chosen by the file's name: "crash" aborts,
// "memory" runs out of a small address-space limit, "cpu" is killed by a CPU-time limit,
// "hang" never answers, "flood" writes an endless answer line, "stranger" answers another
// id, "garbage" answers a line that is not JSON, "twice" answers two lines, "exit" ends
// without answering, "chatter" writes to standard error without end, "noisy" writes a
// megabyte to standard error before answering, "deep" answers a summary nested 50,000 deep,
// "float" answers with its id written as a decimal number, and "orphan" ends without
// answering while a child of its in another session holds its output for a while. Any
// other file gets a summary whose first line names the stand-in's process id.
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

void answer(const std::string& line)
{
    std::cout << line << '\n' << std::flush;
}

void limit(int resource, rlim_t value, rlim_t hard)
{
    const rlimit bound { value, hard };
    setrlimit(resource, &bound);
}

[[noreturn]] void misbehave(const std::string& name, long long id)
{
    if (name.starts_with("crash"))
        std::abort();
    if (name.starts_with("memory")) {
        limit(RLIMIT_AS, 256ull * 1024 * 1024, 256ull * 1024 * 1024);
        std::vector<std::string*> blocks;
        for (;;)
            blocks.push_back(new std::string(1024 * 1024, 'x'));
    }
    if (name.starts_with("cpu")) {
        // Below the hard limit, the kernel's SIGXCPU comes before its SIGKILL.
        limit(RLIMIT_CPU, 1, 3);
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }
    if (name.starts_with("flood")) {
        const std::string chunk(1024 * 1024, 'x');
        std::cout << "{\"id\":" << id << ",\"summary\":\"";
        for (;;)
            std::cout << chunk;
    }
    if (name.starts_with("orphan")) {
        if (fork() == 0) {
            setsid();
            sleep(20);
            _exit(0);
        }
        std::_Exit(0);
    }
    if (name.starts_with("deep"))
        answer(R"({"id":)" + std::to_string(id) + R"(,"summary":)" + std::string(50000, '[')
            + std::string(50000, ']') + "}");
    else if (name.starts_with("float"))
        answer(R"({"id":)" + std::to_string(id) + R"(.0,"error":{"type":"locked","payload":""}})");
    else if (name.starts_with("stranger"))
        answer(R"({"id":)" + std::to_string(id + 1000) + R"(,"error":{"type":"unreadable","payload":""}})");
    else if (name.starts_with("garbage"))
        answer("ceci n'est pas une réponse");
    else if (name.starts_with("twice")) {
        const std::string line = R"({"id":)" + std::to_string(id) + R"(,"error":{"type":"locked","payload":""}})";
        std::cout << line << '\n' << line << '\n' << std::flush;
    } else if (name.starts_with("exit")) {
        std::exit(0);
    } else if (name.starts_with("chatter")) {
        for (;;)
            std::cerr << "stand-in: chatter\n";
    }
    // "hang", and whatever comes after a wrong answer: wait to be killed.
    std::cerr << "stand-in: hanging" << std::endl;
    for (;;)
        pause();
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto request = nlohmann::json::parse(line, nullptr, false);
        const long long id = request.value("id", 0LL);
        const std::string path = request.value("path", std::string());
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.starts_with("noisy")) {
            for (int i = 0; i < 200; ++i)
                std::cerr << "stand-in: noise " << std::string(5000, '-') << '\n';
            std::cerr << "stand-in: done" << std::endl;
        } else if (!name.starts_with("file")) {
            misbehave(name, id);
        }
        nlohmann::json summary = { { "kind", "document" },
            { "lines", { "pid " + std::to_string(getpid()), path } }, { "labels", nlohmann::json::array() },
            { "textFromOCR", false }, { "textFromSpeech", false } };
        answer(nlohmann::json({ { "id", id }, { "summary", summary } }).dump());
    }
    return 0;
}
