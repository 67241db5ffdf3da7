#include "shell/application.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // Without a display Qt would abort with a long message about platform plugins.
    const auto isSet = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
        std::fputs("zorvane: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n", stderr);
        return 2;
    }
    return zv::runZorvane(argc, argv);
}
