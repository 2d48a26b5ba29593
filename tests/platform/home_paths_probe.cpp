// Prints, one a line, where the programs keep the settings, the log and the
// autostart entry, as they find them in this process's environment.
#include <cstdio>

#include "platform/login_item.h"
#include "platform/qsettings_store.h"
#include "platform/user_folders.h"

int main() {
    const dawnlet::QSettingsStore store;
    std::printf("%s\n%s\n%s\n", store.fileName().c_str(), dawnlet::logFilePath().c_str(),
                dawnlet::autostartEntryPath().c_str());
    return 0;
}
