/*
 * Gives Qt's accessibility layer an interface for each kind of custom control in the form.
 * installFormAccessibility registers formControls as a factory; Qt hands it a class name and an
 * object, and gets back one of the adapters below or null. The adapters keep no copy of what a
 * control shows: every query reads the live widget, and actions are passed to the widget's own
 * methods. Action names that an adapter doesn't handle go on to QAccessibleWidget.
 */
#include "settings/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QDateTimeEdit>
#include <QMenu>
#include <QTimer>

#include "settings/date_time_fields.h"
#include "settings/list_model.h"
#include "settings/row_controls.h"
#include "settings/schedule_list_box.h"
#include "settings/schedule_row.h"

namespace dawnlet {
namespace {

// Offered by actionNames and compared in doAction, so a request matches only while both use the
// same strings.
const QString kMoveUp = QStringLiteral("Move Up");
const QString kMoveDown = QStringLiteral("Move Down");

// The casts to QAbstractButton are unchecked, so formControls may create this only for classes
// derived from it.
class ToggleAccessible final : public QAccessibleWidget {
public:
    ToggleAccessible(QWidget* widget, bool selectedWhenOn) : QAccessibleWidget(widget, QAccessible::CheckBox),
                                                             selectedWhenOn_(selectedWhenOn) {}

    // A day cell that is on reports checked and selected; a switch that is on reports checked
    // alone and isn't selectable.
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State result = QAccessibleWidget::state();
        const auto* button = static_cast<const QAbstractButton*>(widget());
        result.checkable = true;
        result.checked = button->isChecked();
        if (selectedWhenOn_) {
            result.selectable = true;
            result.selected = button->isChecked();
        }
        return result;
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
    }
    // click() emits the button's usual signals, so listeners react as they do to the mouse, and it
    // does nothing while the button is disabled.
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction()) {
            static_cast<QAbstractButton*>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    bool selectedWhenOn_;
};

class RowAccessible final : public QAccessibleWidget {
public:
    explicit RowAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ListItem) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) {
            return QAccessibleWidget::text(kind);
        }
        // The first row() is the cast below, the second the widget's own accessor.
        const ScheduleParameters& schedule = row()->row()->schedule();
        const auto frequency = textValue(schedule.frequency);
        // The arg calls bind to the literal alone, so the frequency's text is never searched for
        // placeholders. Two is a minimum width: hour 7, minute 5 reads " at 07:05", and hour 100
        // would keep its three digits.
        return QString::fromUtf8(frequency) +
               QStringLiteral(" at %1:%2")
                   .arg(schedule.time.hour, 2, 10, QLatin1Char('0'))
                   .arg(schedule.time.minute, 2, 10, QLatin1Char('0'));
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{kMoveUp, kMoveDown} + QAccessibleWidget::actionNames();
    }
    // Both moves are offered wherever the row stands, so requestMove has to cope with the first
    // and last positions.
    void doAction(const QString& name) override {
        if (name == kMoveUp) {
            row()->requestMove(-1);
        } else if (name == kMoveDown) {
            row()->requestMove(1);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    [[nodiscard]] ScheduleListRow* row() const { return static_cast<ScheduleListRow*>(widget()); }
};

// A time or date field: its name and the text it shows, and Increase and
// Decrease stepping the section last chosen. Qt's own spin box interface
// reads the value as a number, which a date or time has none of (it said
// 0), and its steps went nowhere while no section was chosen.
class FieldAccessible final : public QAccessibleWidget {
public:
    explicit FieldAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::SpinBox) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        // For a time the field cannot hold, this is the record's own text, such as "100:00", not
        // the nearest value kept behind it.
        if (kind == QAccessible::Value) {
            return editor()->text();
        }
        return QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == increaseAction() || name == decreaseAction()) {
            QDateTimeEdit* field = editor();
            if (field->currentSection() == QDateTimeEdit::NoSection) {
                field->setCurrentSectionIndex(0);
            }
            // The call is virtual and reaches FieldEditor::stepBy: while a record's own text is
            // shown, the first step in either direction only settles on the nearest value, so
            // 100:00 becomes 23:00.
            field->stepBy(name == increaseAction() ? 1 : -1);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    [[nodiscard]] QDateTimeEdit* editor() const { return static_cast<QDateTimeEdit*>(widget()); }
};

// The frequency button, which lists its open menu as its one child: the
// menu is a window of its own, and assistive technologies find it nowhere
// else in the tree, so Daily, Weekly and Once would be chosen blind.
class FrequencyAccessible final : public QAccessibleWidget {
public:
    explicit FrequencyAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ButtonMenu) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // A name set on the widget wins; the button's text only fills in for an empty one.
        if (kind == QAccessible::Name && text.isEmpty()) {
            text = button()->text();
        }
        return text;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State result = QAccessibleWidget::state();
        result.hasPopup = true;
        result.expandable = true;
        result.expanded = open();
        result.collapsed = !open();
        return result;
    }
    // childCount, child and indexOfChild all depend on open(), so they agree: 1, the menu and 0
    // while it shows, otherwise 0, null and -1.
    [[nodiscard]] int childCount() const override { return open() ? 1 : 0; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        return index == 0 && open() ? QAccessible::queryAccessibleInterface(button()->choices()) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        return child && open() && child->object() == button()->choices() ? 0 : -1;
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        // The timer's context is the button, so a call still pending when the button is destroyed
        // is dropped.
        if (name == showMenuAction() || name == pressAction()) {
            // The menu runs a loop of its own; the caller gets its answer first.
            QTimer::singleShot(0, button(), &QPushButton::showMenu);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    [[nodiscard]] FrequencyMenu* button() const { return static_cast<FrequencyMenu*>(widget()); }
    [[nodiscard]] bool open() const { return button()->choices()->isVisible(); }
};

// Qt asks for the object's own class first and then for its base classes, so a null answer for one
// name doesn't end the search.
QAccessibleInterface* formControls(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // Recognised by its parent, not by name: FieldEditor has no Q_OBJECT, so its meta-object
    // reports QDateTimeEdit like any other such editor.
    if (qobject_cast<FieldBox*>(object->parent()) && qobject_cast<QDateTimeEdit*>(object)) {
        return new FieldAccessible(widget);
    }
    // Meta-object names include the namespace; renaming or moving one of these classes without
    // changing its string here would silently lose its adapter.
    if (className == QLatin1String("dawnlet::ScheduleListRow")) {
        return new RowAccessible(widget);
    }
    if (className == QLatin1String("dawnlet::FrequencyMenu")) {
        return new FrequencyAccessible(widget);
    }
    if (className == QLatin1String("dawnlet::DayCell")) {
        return new ToggleAccessible(widget, true);
    }
    if (className == QLatin1String("dawnlet::ToggleSwitch")) {
        return new ToggleAccessible(widget, false);
    }
    if (className == QLatin1String("dawnlet::RadioGroup")) {
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    }
    return nullptr;
}

}  // namespace

void installFormAccessibility() {
    // The initialiser of a local static runs once, so later calls skip installFactory.
    static const bool installed = [] {
        QAccessible::installFactory(&formControls);
        return true;
    }();
    (void)installed;
}

}  // namespace dawnlet
