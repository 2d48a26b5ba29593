#pragma once

#include <memory>

#include <QString>

#include "time/calendar.h"

class QAction;
class QMenu;

namespace dawnlet {

class MenuBarItem;

// The tray item's menu, top to bottom: "About Dawnlet", the skip entry,
// "Settings…" (Ctrl+,), a separator, "Quit Dawnlet" (Ctrl+Q). Each item
// emits the matching signal of `owner` (aboutRequested, settingsRequested,
// quitRequested); the two shortcuts also work while the menu is open (see
// PopupMenu). The skip entry, named kSkipEntryName, is checkable and hidden
// as made: the owner names, checks and shows it at every tick and runs
// toggleSkip when it is chosen.
[[nodiscard]] std::unique_ptr<QMenu> makeStatusMenu(MenuBarItem& owner);

// The skip entry's object name, and the name it goes by in the README.
inline constexpr const char* kSkipEntryName = "Skip Next Wake-Up";

// The skip entry of a menu made by makeStatusMenu.
[[nodiscard]] QAction* skipEntry(const QMenu& menu);

// The skip entry's text for a wake-up, its day and time in the user's
// short formats: "Skip Wake-Up on Fri 06:45".
[[nodiscard]] QString skipEntryText(Instant wakeUp, const Calendar& calendar);

// A skipped wake-up as the settings form names it: "Skipping Fri 19 Dec at
// 06:45".
[[nodiscard]] QString skippingText(Instant wakeUp, const Calendar& calendar);

}  // namespace dawnlet
