#pragma once

#include <QLoggingCategory>

namespace dawnlet {

// Why the tray item is what it is: which watcher and host it found, which
// badge form was chosen, and why it fell back to the plain tray icon.
// Silent unless enabled, for example with
//   QT_LOGGING_RULES="dawnlet.tray.debug=true" dawnlet
Q_DECLARE_LOGGING_CATEGORY(trayLog)

}  // namespace dawnlet
