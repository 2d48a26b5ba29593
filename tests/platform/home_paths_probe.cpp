// Prints, one a line, where the programs keep the settings, the log and the
// autostart entry, as they find them in this process's environment.
#include <cstdio>

#include "platform/desktop/login_item.h"
#include "platform/folders/user_folders.h"
#include "platform/store/qsettings_store.h"

int main() {
    const dawnlet::QSettingsStore store;
    std::printf("%s\n%s\n%s\n", store.fileName().c_str(), dawnlet::logFilePath().c_str(),
                dawnlet::autostartEntryPath().c_str());
    return 0;
}
