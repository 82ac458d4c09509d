// Names the calling thread for debuggers and `ps -L` (Linux keeps 15 bytes of it).
#pragma once

namespace lumaro {

void setCurrentThreadName(const char* name);

} // namespace lumaro
