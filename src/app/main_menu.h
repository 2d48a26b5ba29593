#pragma once

class QMainWindow;
class QMenuBar;

namespace dawnlet {

// What the main menu's application-wide items ask for.
class MainMenuTarget {
public:
    virtual ~MainMenuTarget() = default;
    virtual void showAbout() = 0;
    virtual void showSettings() = 0;
    virtual void showLog() = 0;
    virtual void quit() = 0;

protected:
    MainMenuTarget() = default;
    MainMenuTarget(const MainMenuTarget&) = default;
    MainMenuTarget& operator=(const MainMenuTarget&) = default;
};

// Fills `bar`, the settings window's menu bar, with the main menu, in this order:
//   Dawnlet: About Dawnlet | Settings… (Ctrl+,) | Hide Dawnlet (Ctrl+H) | Quit Dawnlet (Ctrl+Q)
//   Edit:    Undo (Ctrl+Z), Redo (Ctrl+Shift+Z) | Cut (Ctrl+X), Copy (Ctrl+C), Paste (Ctrl+V), Select All (Ctrl+A)
//   Window:  Minimize (Ctrl+M), Close (Ctrl+W)
//   Help:    Show Log in File Manager
// ("|" a separator). Hide, Minimize and Close act on `window`; the Edit items
// on the widget that has the keyboard focus, when it knows the command.
// `target` must outlive `bar`.
void makeMainMenu(QMenuBar& bar, MainMenuTarget& target, QMainWindow& window);

}  // namespace dawnlet
