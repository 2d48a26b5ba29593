#include "menubar/status_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "menubar/menu_bar_item.h"
#include "menubar/popup_menu.h"

namespace dawnlet {

std::unique_ptr<QMenu> makeStatusMenu(MenuBarItem& owner) {
    auto menu = std::make_unique<PopupMenu>();

    QAction* about = menu->addAction(QStringLiteral("About Dawnlet"));
    QObject::connect(about, &QAction::triggered, &owner, &MenuBarItem::aboutRequested);

    QAction* settings = menu->addAction(QStringLiteral("Settings\u2026"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, &owner, &MenuBarItem::settingsRequested);

    menu->addSeparator();

    QAction* quit = menu->addAction(QStringLiteral("Quit Dawnlet"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &owner, &MenuBarItem::quitRequested);

    return menu;
}

}  // namespace dawnlet
