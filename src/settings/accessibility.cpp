#include "settings/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

#include "settings/list_model.h"
#include "settings/schedule_list_box.h"
#include "settings/schedule_row.h"

namespace dawnlet {
namespace {

const QString kMoveUp = QStringLiteral("Move Up");
const QString kMoveDown = QStringLiteral("Move Down");

class ToggleAccessible final : public QAccessibleWidget {
public:
    ToggleAccessible(QWidget* widget, bool selectedWhenOn) : QAccessibleWidget(widget, QAccessible::CheckBox),
                                                             selectedWhenOn_(selectedWhenOn) {}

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
        const ScheduleParameters& schedule = row()->row()->schedule();
        const auto frequency = textValue(schedule.frequency);
        return QString::fromUtf8(frequency) +
               QStringLiteral(" at %1:%2")
                   .arg(schedule.time.hour, 2, 10, QLatin1Char('0'))
                   .arg(schedule.time.minute, 2, 10, QLatin1Char('0'));
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{kMoveUp, kMoveDown} + QAccessibleWidget::actionNames();
    }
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

QAccessibleInterface* formControls(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("dawnlet::ScheduleListRow")) {
        return new RowAccessible(widget);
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
    static const bool installed = [] {
        QAccessible::installFactory(&formControls);
        return true;
    }();
    (void)installed;
}

}  // namespace dawnlet
