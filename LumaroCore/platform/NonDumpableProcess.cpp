/*
 * Clears this process's dumpable flag through prctl; true means the kernel agreed.
 */
#include "platform/NonDumpableProcess.h"

#include <sys/prctl.h>

namespace lumaro {

bool makeProcessNonDumpable() { return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0; }

} // namespace lumaro
