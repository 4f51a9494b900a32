#include "platform/arguments.h"

char** utf8_arguments(int& /*argc*/, char** argv)
{
    // The system hands on the bytes that were given, which are UTF-8 under
    // any UTF-8 locale and are taken as such.
    return argv;
}
