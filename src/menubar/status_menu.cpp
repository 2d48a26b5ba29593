/*
 * Builds the tray item's menu and words the texts that name a wake-up. Choosing an entry reaches
 * the owner through a signal connection, so nothing here acts on a choice itself. The skip entry
 * is made without a wake-up in its text, and skipEntry finds it again by object name. Both text
 * functions first turn the instant into a wall-clock date and time through the caller's calendar,
 * then format that for the default locale.
 */
#include "menubar/status_menu.h"

#include <QAction>
#include <QDate>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QTime>

#include "menubar/menu_bar_item.h"
#include "menubar/popup_menu.h"

namespace dawnlet {
namespace {

struct SkippedWall {
    QDate date;
    QTime time;
};

// The calendar alone decides the zone, and seconds are dropped: 2025-12-19T05:45:00Z on a calendar
// one hour ahead of UTC gives 19 December, 06:45.
SkippedWall skippedWall(Instant wakeUp, const Calendar& calendar) {
    const CivilFields wall = calendar.fields(wakeUp);
    return {QDate(static_cast<int>(wall.year), static_cast<int>(wall.month), static_cast<int>(wall.day)),
            QTime(static_cast<int>(wall.hour), static_cast<int>(wall.minute))};
}

QString shortClockTime(const QLocale& locale, QTime time) {
    // Qt's short format for the C locale (no LANG set) carries seconds,
    // which a wake-up never has.
    return locale.toString(time, locale.language() == QLocale::C ? QStringLiteral("HH:mm")
                                                                  : locale.timeFormat(QLocale::ShortFormat));
}

}  // namespace

std::unique_ptr<QMenu> makeStatusMenu(MenuBarItem& owner) {
    auto menu = std::make_unique<PopupMenu>();

    QAction* about = menu->addAction(QStringLiteral("About Dawnlet"));
    QObject::connect(about, &QAction::triggered, &owner, &MenuBarItem::aboutRequested);

    QAction* skip = menu->addAction(QString::fromLatin1(kSkipEntryName));
    // skipEntry searches for this object name, which stays the same when the visible text changes.
    skip->setObjectName(QString::fromLatin1(kSkipEntryName));
    skip->setCheckable(true);
    skip->setVisible(false);
    // Unlike toggled, triggered is not emitted by setChecked, so checking the entry from code does
    // not run toggleSkip.
    QObject::connect(skip, &QAction::triggered, &owner, &MenuBarItem::toggleSkip);

    QAction* settings = menu->addAction(QStringLiteral("Settings\u2026"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, &owner, &MenuBarItem::settingsRequested);

    menu->addSeparator();

    QAction* quit = menu->addAction(QStringLiteral("Quit Dawnlet"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &owner, &MenuBarItem::quitRequested);

    return menu;
}

// addAction made the entry a child of the menu, so searching direct children is enough; a menu
// without it gives null.
QAction* skipEntry(const QMenu& menu) {
    return menu.findChild<QAction*>(QString::fromLatin1(kSkipEntryName), Qt::FindDirectChildrenOnly);
}

QString skipEntryText(Instant wakeUp, const Calendar& calendar) {
    const QLocale locale;
    const SkippedWall wall = skippedWall(wakeUp, calendar);
    return QStringLiteral("Skip Wake-Up on %1 %2")
        .arg(locale.dayName(wall.date.dayOfWeek(), QLocale::ShortFormat), shortClockTime(locale, wall.time));
}

QString skippingText(Instant wakeUp, const Calendar& calendar) {
    const QLocale locale;
    const SkippedWall wall = skippedWall(wakeUp, calendar);
    return QStringLiteral("Skipping %1 at %2")
        .arg(locale.toString(wall.date, QStringLiteral("ddd d MMM")), shortClockTime(locale, wall.time));
}

}  // namespace dawnlet
