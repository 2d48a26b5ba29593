/*
 * Exports a QMenu over D-Bus in the dbusmenu protocol, so that a tray host can draw it and send
 * clicks back. GetLayout walks the live actions through layoutOf, which gives each one an id and
 * watches each menu it passes; later calls name entries by those ids. A change in a watched menu
 * ends in a LayoutUpdated signal with a new revision, the host's cue to fetch the layout again.
 * Clicks go through activate, which triggers the action only after the call has returned.
 */
#include "platform/tray/dbus/dbus_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

#include "dbus_menu_adaptor.h"

namespace dawnlet {
namespace {

constexpr int kRootId = 0;

// dbusmenu marks the mnemonic with "_" where Qt uses "&".
QString dbusMenuLabel(const QString& text) {
    // A literal "_" is doubled so that it is not taken for a mnemonic, and "&&" is Qt's literal
    // "&": "&Save && a_b" becomes "_Save & a__b".
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                label += u'&';
                ++i;
            } else {
                label += u'_';
            }
        } else if (c == u'_') {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// Gives one list per chord, modifiers before the key: Ctrl+Shift+S becomes a single list of
// "Control", "Shift" and "S".
DBusMenuShortcut dbusMenuShortcut(const QKeySequence& sequence) {
    DBusMenuShortcut shortcut;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[static_cast<uint>(i)];
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        QStringList keys;
        if (modifiers & Qt::ControlModifier) {
            keys << QStringLiteral("Control");
        }
        if (modifiers & Qt::AltModifier) {
            keys << QStringLiteral("Alt");
        }
        if (modifiers & Qt::ShiftModifier) {
            keys << QStringLiteral("Shift");
        }
        if (modifiers & Qt::MetaModifier) {
            keys << QStringLiteral("Super");
        }
        // Only the bare key is printed here, as the modifiers are in the list already; the
        // portable form does not change with the user's language.
        keys << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        shortcut << keys;
    }
    return shortcut;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, QString path, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), path_(std::move(path)) {
    registerDBusTrayTypes();
    // Owned by the exporter as its child; it is what the bus sees at path_.
    new DBusMenuAdaptor(this);
    // Stays false when the bus is down or the path is taken, and the destructor then leaves the
    // path alone. The adaptor has to exist by now, since ExportAdaptors exports the adaptors found
    // among the object's children.
    exported_ = bus_.isConnected() && bus_.registerObject(path_, this, QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter() {
    if (exported_) {
        bus_.unregisterObject(path_);
    }
}

void DBusMenuExporter::setMenu(QMenu* menu) {
    if (menu_ == menu) {
        return;
    }
    menu_ = menu;
    // Null is allowed: the root entry then stays known but has no children.
    if (menu) {
        watch(menu);
    }
    layoutChanged();
}

QString DBusMenuExporter::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

uint DBusMenuExporter::GetLayout(int parentId, int /*recursionDepth*/, const QStringList& /*propertyNames*/,
                                 DBusMenuLayoutItem& layout) {
    // Hosts differ in the filters they send and some mishandle what they
    // asked for, so every entry goes out whole; the menu is a handful long.
    if (!knows(parentId)) {
        replyUnknown(parentId);
        return revision_;
    }
    layout = layoutOf(parentId);
    return revision_;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& /*propertyNames*/) {
    // Ids that are not known are left out of the answer instead of failing the whole call.
    DBusMenuItemPropertiesList result;
    for (const int id : ids) {
        if (knows(id)) {
            result.append({id, propertiesOf(id)});
        }
    }
    return result;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    if (!knows(id)) {
        replyUnknown(id);
        return QDBusVariant(QVariant(QString()));
    }
    const QVariant value = propertiesOf(id).value(name);
    // A D-Bus variant can't carry an invalid QVariant, so a property the entry lacks is answered
    // as an empty string.
    return QDBusVariant(value.isValid() ? value : QVariant(QString()));
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant& /*data*/, uint /*timestamp*/) {
    if (!activate(id, eventId)) {
        replyUnknown(id);
    }
}

// One unknown id does not stop the rest: the other events are still acted on, and the unknown ids
// go back to the host.
QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events) {
    QList<int> unknown;
    for (const DBusMenuEvent& event : events) {
        if (!activate(event.id, event.eventId)) {
            unknown.append(event.id);
        }
    }
    return unknown;
}

bool DBusMenuExporter::AboutToShow(int id) {
    if (!knows(id)) {
        replyUnknown(id);
    }
    // False tells the host that it need not fetch the layout again before showing the menu;
    // changes are announced by LayoutUpdated instead.
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (const int id : ids) {
        if (!knows(id)) {
            idErrors.append(id);
        }
    }
    return {};
}

// Even a changed label or check mark is announced as a new layout, because the layout carries the
// properties too. The event is only observed, and the menu still handles it.
bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged:
        layoutChanged();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

int DBusMenuExporter::idOf(QAction* action) {
    const auto found = ids_.constFind(action);
    // A new action may sit where a deleted one was; it gets an id of its own.
    if (found != ids_.constEnd() && actions_.value(*found) == action) {
        return *found;
    }
    // Ids count upwards and are not given out twice, so a host still holding the id of a deleted
    // entry can't hit another one with it.
    const int id = nextId_++;
    ids_.insert(action, id);
    actions_.insert(id, action);
    return id;
}

QAction* DBusMenuExporter::actionOf(int id) const {
    return actions_.value(id).data();
}

// Null for an entry without a submenu, which is where the recursion in layoutOf ends.
QMenu* DBusMenuExporter::menuOf(int id) const {
    if (id == kRootId) {
        return menu_.data();
    }
    QAction* action = actionOf(id);
    return action ? action->menu() : nullptr;
}

bool DBusMenuExporter::knows(int id) const {
    return id == kRootId || actionOf(id) != nullptr;
}

// layoutOf comes here on each walk, so the set keeps the destroyed connections from piling up. A
// destroyed menu leaves the set, and a later one at the same address is watched afresh.
void DBusMenuExporter::watch(QMenu* menu) {
    if (watched_.contains(menu)) {
        return;
    }
    watched_.insert(menu);
    menu->installEventFilter(this);
    connect(menu, &QObject::destroyed, this, [this, menu] { watched_.remove(menu); });
}

QVariantMap DBusMenuExporter::propertiesOf(int id) const {
    QVariantMap properties;
    if (id == kRootId) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return properties;
    }
    QAction* action = actionOf(id);
    if (!action) {
        return properties;
    }
    properties.insert(QStringLiteral("enabled"), action->isEnabled());
    properties.insert(QStringLiteral("visible"), action->isVisible());
    if (action->isSeparator()) {
        // A separator ends here, without label, shortcut or toggle.
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("type"), QStringLiteral("standard"));
    properties.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
    if (!action->shortcut().isEmpty()) {
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(dbusMenuShortcut(action->shortcut())));
    }
    if (action->menu()) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    if (action->isCheckable()) {
        // Only a checkable action in an exclusive group is shown as a radio button; in a group
        // that is not exclusive it keeps a check mark.
        const bool exclusive = action->actionGroup() && action->actionGroup()->isExclusive();
        properties.insert(QStringLiteral("toggle-type"), exclusive ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    if (!action->icon().name().isEmpty()) {
        properties.insert(QStringLiteral("icon-name"), action->icon().name());
    }
    return properties;
}

// Walks depth first and gives out ids on the way: with nextId_ at 1, a menu of A and a submenu B
// holding C gives A 1, B 2 and C 3. Changes inside a submenu are noticed only once a walk has
// passed it.
DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id) {
    DBusMenuLayoutItem item{id, propertiesOf(id), {}};
    if (QMenu* menu = menuOf(id)) {
        watch(menu);
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions) {
            item.children.append(layoutOf(idOf(action)));
        }
    }
    return item;
}

void DBusMenuExporter::layoutChanged() {
    // Qt sends a burst of events while a menu is built; hosts need one signal.
    if (updatePending_) {
        return;
    }
    updatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal goes out, so that a change made in answer to it schedules
        // another update. The revision rises first, so a GetLayout prompted by the signal answers
        // with at least the number announced.
        updatePending_ = false;
        ++revision_;
        emit LayoutUpdated(revision_, kRootId);
    });
}

// Answers whether the id is known, not whether anything was triggered: other event kinds, and
// clicks on the root, a separator or a submenu, are accepted without effect.
bool DBusMenuExporter::activate(int id, const QString& eventId) {
    if (!knows(id)) {
        return false;
    }
    if (eventId != QLatin1String("clicked")) {
        return true;
    }
    QAction* action = actionOf(id);
    if (!action || action->isSeparator() || action->menu()) {
        return true;
    }
    // The host waits for our reply; an action that opens a dialog must not
    // hold it up.
    QTimer::singleShot(0, action, [weak = QPointer<QAction>(action)] {
        // Looked at when the timer fires, as the action may have been disabled since the click.
        if (weak && weak->isEnabled()) {
            weak->trigger();
        }
    });
    return true;
}

// An error reply is possible only while a D-Bus call is being handled, hence the check. Qt then
// ignores what the called method returns, so the callers may return any placeholder.
void DBusMenuExporter::replyUnknown(int id) {
    if (calledFromDBus()) {
        sendErrorReply(QStringLiteral("com.canonical.dbusmenu.UnknownId"),
                       QStringLiteral("No menu entry %1").arg(id));
    }
}

}  // namespace dawnlet
