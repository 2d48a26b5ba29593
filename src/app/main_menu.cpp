/*
 * Builds a window's menu bar submenu by submenu and wires its items to one of three receivers.
 * Application-wide requests go to the target, hiding, minimizing and closing go to the window, and
 * edit commands go to whatever widget has the focus when the item is triggered. The target is held
 * by plain reference, the window by a weak pointer that is checked on use.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "menubar/popup_menu.h"
#include "platform/desktop/show_log.h"

namespace dawnlet {
namespace {

// Edit commands go to whichever widget holds the focus, as far as it has a
// slot of that name (line edits, text edits and spin boxes do).
void sendToFocusedWidget(const char* slot) {
    if (QWidget* focused = QApplication::focusWidget()) {
        const QMetaObject* meta = focused->metaObject();
        // The lookup needs the full signature, so "copy" becomes "copy()"; a result of -1 means
        // the widget has no such method. Asking first makes the command a silent no-op there,
        // where invokeMethod would log a warning.
        if (meta->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(slot) + "()").constData())) >= 0) {
            QMetaObject::invokeMethod(focused, slot);
        }
    }
}

QMenu* addSubmenu(QMenuBar& bar, const QString& title) {
    auto* menu = new PopupMenu(title, &bar);
    bar.addMenu(menu);
    return menu;
}

template <typename Slot>
QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& key, QObject* context, Slot slot) {
    QAction* action = menu->addAction(title);
    action->setShortcut(key);
    // The connection ends when the context object is destroyed, so whatever the slot captures by
    // reference has to live as long as that context.
    QObject::connect(action, &QAction::triggered, context, slot);
    return action;
}

void addEditItem(QMenu* menu, const QString& title, const QKeySequence& key, const char* slot) {
    // Only the pointer is captured, not the text, so callers must pass a string that lives as long
    // as the menu, such as a literal.
    addItem(menu, title, key, menu, [slot] { sendToFocusedWidget(slot); });
}

}  // namespace

void makeMainMenu(QMenuBar& bar, MainMenuTarget& target, QMainWindow& window) {
    const QPointer<QMainWindow> weakWindow(&window);
    // Takes void members only, which suits hide and showMinimized; QWidget::close returns bool and
    // therefore has its own lambda below.
    const auto onWindow = [weakWindow](void (QWidget::*member)()) {
        return [weakWindow, member] {
            if (weakWindow) {
                (weakWindow.data()->*member)();
            }
        };
    };

    QMenu* app = addSubmenu(bar, QStringLiteral("Dawnlet"));
    addItem(app, QStringLiteral("About Dawnlet"), {}, &bar, [&target] { target.showAbout(); });
    app->addSeparator();
    addItem(app, QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma), &bar,
            [&target] { target.showSettings(); });
    app->addSeparator();
    // Hiding sends no close event, so the window and its content stay as they are for the next
    // show.
    addItem(app, QStringLiteral("Hide Dawnlet"), QKeySequence(Qt::CTRL | Qt::Key_H), &bar, onWindow(&QWidget::hide));
    app->addSeparator();
    addItem(app, QStringLiteral("Quit Dawnlet"), QKeySequence(Qt::CTRL | Qt::Key_Q), &bar,
            [&target] { target.quit(); });

    QMenu* edit = addSubmenu(bar, QStringLiteral("Edit"));
    addEditItem(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo");
    addEditItem(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo");
    edit->addSeparator();
    addEditItem(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    addEditItem(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    addEditItem(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    addEditItem(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll");

    QMenu* windowMenu = addSubmenu(bar, QStringLiteral("Window"));
    addItem(windowMenu, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), &bar,
            onWindow(&QWidget::showMinimized));
    addItem(windowMenu, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), &bar, [weakWindow] {
        if (weakWindow) {
            weakWindow->close();
        }
    });

    QMenu* help = addSubmenu(bar, QStringLiteral("Help"));
    addItem(help, QString::fromUtf8(kShowLogTitle), {}, &bar,
            [&target] { target.showLog(); });
}

}  // namespace dawnlet
