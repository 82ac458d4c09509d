/*
 * Finds the state letter in /proc by searching for the last closing parenthesis, because the
 * process name before it may contain parentheses itself.
 */
#include "support/ProcessTestHelpers.h"

#include <fstream>
#include <string>

namespace lumaro::testing {

bool isRunning(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

} // namespace lumaro::testing
