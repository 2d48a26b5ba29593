#include "platform/tray/tray_logging.h"

namespace dawnlet {

// Info and up by default, so that the debug lines cost nothing unless asked for.
Q_LOGGING_CATEGORY(trayLog, "dawnlet.tray", QtInfoMsg)

}  // namespace dawnlet
