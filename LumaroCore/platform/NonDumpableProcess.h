// Closes this process's /proc/<pid>/mem, environ and the like to every other process of the
// user that holds no capability, the reading worker and what it starts included, on every
// kernel; it also makes no core file. The application and the propose tool call it first.
#pragma once

namespace lumaro {

// False when the kernel refused, which leaves the process as it was.
bool makeProcessNonDumpable();

} // namespace lumaro
