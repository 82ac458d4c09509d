/*
 * Finds an installed command that can draw a thumbnail for a MIME type, runs it once and returns
 * the bytes of the image it wrote. The lookup walks the data folders in priority order and stops
 * at the first entry whose type, program and command line all hold up; its split arguments are the
 * only state carried into a run. A run builds a scratch folder, fills in the field codes, spawns
 * the command with a prepared environment, waits for it, and reads the output before the folder is
 * removed.
 */
#include "platform/ExternalThumbnailer.h"

#include "platform/DirectoryListing.h"
#include "platform/OwnedDescriptor.h"
#include "platform/Poll.h"
#include "platform/ReadOnlyFile.h"
#include "platform/ThumbnailerEntry.h"
#include "text/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumaro {

namespace {

// Serves as both the size check and the read limit, so an entry above 64 KiB is skipped rather
// than parsed in part.
constexpr std::size_t maxEntryBytes = 64 * 1024;
// The descriptor the command reads the file through.
constexpr int inputDescriptor = 3;

// An unset variable and an empty one both come back empty, so callers test only empty() to choose
// a default.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The fields of a colon-separated list such as $PATH, empty ones included.
std::vector<std::string> colonSeparated(std::string_view list)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The comparison is <= so that a trailing colon still gives its last empty field: "/bin:" has
    // size 5, gives "/bin", then start is 5 and gives "". An empty list gives one empty field,
    // which callers must filter.
    while (start <= list.size()) {
        const std::size_t colon = std::min(list.find(':', start), list.size());
        fields.emplace_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return fields;
}

// The order of the result is the priority: the user's folder comes before the system ones, and
// forMimeType takes the first match.
std::vector<std::filesystem::path> dataFolders()
{
    std::vector<std::filesystem::path> folders;
    // Relative folders are dropped, since they would depend on the current directory.
    const auto addAbsolute = [&folders](const std::string& folder) {
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(folder);
    };
    // HOME is consulted only when XDG_DATA_HOME is empty. A relative XDG_DATA_HOME therefore adds
    // no user folder at all.
    if (const std::string home = environment("XDG_DATA_HOME"); !home.empty())
        addAbsolute(home);
    else if (const std::string user = environment("HOME"); !user.empty())
        addAbsolute(user + "/.local/share");
    std::string dirs = environment("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share/:/usr/share/";
    for (const std::string& folder : colonSeparated(dirs))
        addAbsolute(folder);
    return folders;
}

bool isExecutable(const std::filesystem::path& path)
{
    struct stat info {};
    // Directories usually carry the execute bit too, so the regular file test is needed beside
    // access(). stat() follows links, so a link to a program counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool programExists(const std::string& program)
{
    // A name with a slash is not searched for in PATH and must be absolute: "/opt/x/tool" is
    // tested as it stands, "x/tool" is refused.
    if (program.find('/') != std::string::npos)
        return program.front() == '/' && isExecutable(program);
    for (const std::string& folder : colonSeparated(environment("PATH"))) {
        if (!folder.empty() && isExecutable(std::filesystem::path(folder) / program))
            return true;
    }
    return false;
}

std::string fileUri(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // The bytes must be unsigned here: with a signed char, values from 0x80 up would be negative
    // and c >> 4 would index outside hex.
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri;
}

// Works on one argument after the split, so a path with spaces stays a single argument. Inserted
// text is not scanned again, so a percent sign in a path is left alone; "%%s" gives a literal
// "%s".
std::string substitute(const std::string& argument, const std::string& input, const std::string& output, int size)
{
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // A lone percent sign at the very end has no code after it and is kept as it is.
        if (argument[i] != '%' || i + 1 >= argument.size()) {
            out += argument[i];
            continue;
        }
        switch (argument[++i]) {
        case 'i':
            out += input;
            break;
        case 'u':
            out += fileUri(input);
            break;
        case 'o':
            out += output;
            break;
        case 's':
            out += std::to_string(size);
            break;
        case '%':
            out += '%';
            break;
        default:
            break; // codes that thumbnailers do not define are dropped
        }
    }
    return out;
}

// A fresh private folder, removed with everything the command left in it.
class ScratchFolder {
public:
    static std::optional<ScratchFolder> create()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            return std::nullopt;
        // mkdtemp() overwrites the X characters in place, so it needs a writable string, which
        // afterwards holds the real name. The folder is accessible to its owner only.
        std::string pattern = (base / "lumaro-thumbnail-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return std::nullopt;
        return ScratchFolder(pattern);
    }
    ~ScratchFolder()
    {
        // An empty path marks a moved-from object, which owns no folder.
        if (!path_.empty()) {
            // The overload with an error code keeps a failed removal from throwing out of the
            // destructor.
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // The source is emptied explicitly because create() moves a temporary into the optional; if
    // that temporary kept its path, its destructor would delete the folder just made.
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) { }
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) { }
    std::filesystem::path path_;
};

// Owns the two spawn objects together: ready_ is true only when both were initialised, and the
// destructor destroys both or neither.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ready_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        if (ready_ && ::posix_spawnattr_init(&attributes_) != 0) {
            ::posix_spawn_file_actions_destroy(&actions_);
            ready_ = false;
        }
    }
    ~SpawnSetup()
    {
        if (ready_) {
            ::posix_spawn_file_actions_destroy(&actions_);
            ::posix_spawnattr_destroy(&attributes_);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool prepare(int input, const std::filesystem::path& folder)
    {
        if (!ready_)
            return false;
        // A signal mask and ignored signals survive exec, so the child gets an empty mask and
        // default handling of these four, whatever this process has set.
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGCHLD);
        // Process group 0 makes the child the leader of a new group whose id is its own pid, which
        // waitForChild relies on to kill the group. The file actions run in the order added; the
        // dup2 copy has no close-on-exec flag, so it reaches the command. The last action makes
        // relative file names land in the scratch folder.
        return ::posix_spawnattr_setflags(&attributes_,
                   POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0
            && ::posix_spawnattr_setpgroup(&attributes_, 0) == 0
            && ::posix_spawnattr_setsigmask(&attributes_, &none) == 0
            && ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0
            && ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0
            && ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0
            && ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0
            && ::posix_spawn_file_actions_adddup2(&actions_, input, inputDescriptor) == 0
            && ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()) == 0;
    }
    [[nodiscard]] const posix_spawn_file_actions_t* actions() const { return &actions_; }
    [[nodiscard]] const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    bool ready_ = false;
    posix_spawn_file_actions_t actions_ {};
    posix_spawnattr_t attributes_ {};
};

// Waits for the child to end or for a stop; then kills what is left of its group (helpers it
// started included) and reaps it. True when it ended by itself with status 0.
bool waitForChild(pid_t child, std::stop_token stop)
{
    // Through syscall(): glibc 2.36 declares pidfd_open without C linkage.
    const OwnedDescriptor exited(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    bool stopped = false;
    // A pidfd becomes readable when the process ends, so this waits without reaping the child.
    if (exited.get() >= 0 && waitReadable(exited.get(), stop).has_value()) {
        stopped = stop.stop_requested();
    } else {
        // Out of descriptors: look in short steps.
        while (!(stopped = stop.stop_requested())) {
            // WNOWAIT leaves the child unreaped, which keeps its pid reserved for the kill below.
            // The zeroed info matters: with WNOHANG, waitid() also returns 0 when nothing has
            // ended, and si_pid then stays 0.
            siginfo_t info {};
            if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
                break;
            ::usleep(10000);
        }
    }
    // The child is at worst a zombie here, so its group id cannot have been reused.
    ::kill(-child, SIGKILL);
    // The kill does not change the status of a child that had already exited; one that it did end
    // fails WIFEXITED.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return !stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::optional<std::vector<std::string>> ExternalThumbnailer::splitExec(std::string_view exec)
{
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from current.empty() so that a quoted empty string still counts: tool "" gives
    // two arguments, the second empty.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()
                && (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                // Only these four characters lose their backslash inside quotes; before others,
                // and outside quotes, a backslash is kept.
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
        } else if (c == '"') {
            // Quotes do not end an argument, so a"b c"d gives the single argument ab cd.
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::optional<ExternalThumbnailer> ExternalThumbnailer::forMimeType(std::string_view mimeType)
{
    const std::string wanted = text::lowercased(mimeType);
    if (wanted.empty())
        return std::nullopt;
    std::set<std::string> seen;
    for (const auto& folder : dataFolders()) {
        const std::filesystem::path entries = folder / "thumbnailers";
        const auto names = listDirectory(entries);
        if (!names)
            continue;
        for (const auto& name : *names) {
            static constexpr std::string_view suffix = ".thumbnailer";
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // The name is recorded before the entry is read, so an entry that is unreadable or for
            // another type still hides its namesakes in later folders.
            if (!seen.insert(name).second)
                continue;
            const auto file = ReadOnlyFile::open(entries / name);
            if (!file || file->size() > static_cast<std::int64_t>(maxEntryBytes))
                continue;
            const auto content = file->read(0, maxEntryBytes);
            if (!content)
                continue;
            const auto entry = ThumbnailerEntry::parse(*content);
            if (!entry || std::find(entry->mimeTypes.begin(), entry->mimeTypes.end(), wanted) == entry->mimeTypes.end())
                continue;
            if (!entry->tryExec.empty() && !programExists(entry->tryExec))
                continue;
            // A broken or empty command line moves on to the next entry instead of ending the
            // search.
            auto arguments = splitExec(entry->exec);
            if (!arguments || arguments->empty())
                continue;
            return ExternalThumbnailer { std::move(*arguments) };
        }
    }
    return std::nullopt;
}

std::optional<std::string> ExternalThumbnailer::run(const std::filesystem::path& file, int size,
    std::stop_token stop) const
{
    const auto input = ReadOnlyFile::open(file);
    if (!input)
        return std::nullopt;
    return run(*input, file.extension().string(), size, std::move(stop));
}

std::optional<std::string> ExternalThumbnailer::run(const ReadOnlyFile& input, const std::string& extension, int size,
    std::stop_token stop) const
{
    // Without arguments, pointers[0] below would be null and there would be no program to start.
    if (arguments.empty() || stop.stop_requested())
        return std::nullopt;
    // The command reads the file through our descriptor, behind a link that keeps the
    // extension, so a file swapped for a symbolic link meanwhile cannot redirect it.
    auto scratch = ScratchFolder::create();
    if (!scratch)
        return std::nullopt;
    const std::filesystem::path inputLink = scratch->path() / ("input" + extension);
    const std::filesystem::path output = scratch->path() / "output.png";
    // The target is resolved by whichever process opens the link, so it means descriptor 3 of the
    // command, not of this process.
    if (::symlink(("/proc/self/fd/" + std::to_string(inputDescriptor)).c_str(), inputLink.c_str()) != 0)
        return std::nullopt;

    std::vector<std::string> argv;
    argv.reserve(arguments.size());
    for (const auto& argument : arguments)
        argv.push_back(substitute(argument, inputLink.string(), output.string(), size));
    // These point into the strings of argv, which must stay alive and unchanged until the spawn.
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    SpawnSetup setup;
    if (!setup.prepare(input.descriptor(), scratch->path()))
        return std::nullopt;
    pid_t child = -1;
    // posix_spawnp() returns the error number itself, and searches PATH when the name has no
    // slash.
    if (::posix_spawnp(&child, pointers[0], setup.actions(), setup.attributes(), pointers.data(), environ) != 0)
        return std::nullopt;
    if (!waitForChild(child, stop))
        return std::nullopt;

    // Must happen while scratch is alive, since its destructor deletes the output. An exit status
    // of 0 is not enough: a missing, empty or oversized file also gives nothing.
    const auto result = ReadOnlyFile::open(output);
    if (!result || result->size() <= 0 || result->size() > static_cast<std::int64_t>(maxOutputBytes))
        return std::nullopt;
    return result->read(0, maxOutputBytes);
}

} // namespace lumaro
