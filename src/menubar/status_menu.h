#pragma once

#include <memory>

class QMenu;

namespace dawnlet {

class MenuBarItem;

// The tray item's menu, top to bottom: "About Dawnlet", "Settings…" (Ctrl+,),
// a separator, "Quit Dawnlet" (Ctrl+Q). Each item emits the matching signal
// of `owner` (aboutRequested, settingsRequested, quitRequested); the two
// shortcuts also work while the menu is open (see PopupMenu).
[[nodiscard]] std::unique_ptr<QMenu> makeStatusMenu(MenuBarItem& owner);

}  // namespace dawnlet
