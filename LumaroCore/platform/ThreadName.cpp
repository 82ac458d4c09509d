/*
 * Cuts the name to 15 bytes beforehand, because pthread_setname_np rejects longer ones outright.
 */
#include "platform/ThreadName.h"

#include <pthread.h>
#include <string>

namespace lumaro {

void setCurrentThreadName(const char* name)
{
    const std::string bounded = std::string(name).substr(0, 15);
    (void)pthread_setname_np(pthread_self(), bounded.c_str());
}

} // namespace lumaro
