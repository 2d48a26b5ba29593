// The form as a demanding user meets it: colours, menus, fields, keyboard,
// assistive technologies and the settings file.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <functional>

#include "menubar/popup_menu.h"
#include "model/settings_keys.h"
#include "model/stored_schedules.h"
#include "platform/store/qsettings_store.h"
#include "settings/date_time_fields.h"
#include "settings/form_style.h"
#include "settings/radio_button.h"
#include "settings/row_controls.h"
#include "settings/schedule_list_box.h"
#include "settings/schedule_row.h"
#include "settings/scheduler_view.h"
#include "settings/toggle_switch.h"
#include "support/memory_settings_store.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::utcInstant;

// Weekday and date are filled in whatever the frequency, so a row switched to another frequency by
// a test has values to show. The random id makes two calls with equal arguments give different
// schedules, and lets a test find a row by its id.
ScheduleParameters scheduleOf(Frequency frequency, TimeOfDay time) {
    ScheduleParameters schedule;
    schedule.id = Uuid::random();
    schedule.frequency = frequency;
    schedule.weekdays = {Weekday::monday};
    schedule.date = {2026, 3, 12};
    schedule.time = time;
    return schedule;
}

std::vector<ScheduleParameters> weeklies(int count) {
    std::vector<ScheduleParameters> list;
    // The remainder keeps the hour between 0 and 23 however long the list: entry 99 is set to
    // 3:00, as 99 % 24 is 3.
    for (int i = 0; i < count; ++i) list.push_back(scheduleOf(Frequency::weekly, {i % 24, 0}));
    return list;
}

// Starts from the application's palette and replaces five roles; the other roles keep their
// values. Tests hand the result to single widgets, so the application's own palette stays as it
// was.
QPalette darkPalette() {
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(238, 238, 236));
    dark.setColor(QPalette::Highlight, QColor(21, 83, 158));
    return dark;
}

// Fixture that runs the form over a store in memory and a clock the test moves by hand. The clock
// reads now_ at each call, so adding minutes to now_ is enough to let time pass. Members are
// destroyed in reverse order, so the view goes before the clock and the store it was built on.
class FormUse : public ::testing::Test {
protected:
    FormUse() : clock_{[this] { return now_; }, [] { return Calendar::utc(); }} {}
    ~FormUse() override { QApplication::setPalette(QPalette()); }

    // The list must be in the store before the view is built over it. Each call replaces the
    // previous view, so references and row pointers taken from an earlier call must not be used
    // afterwards. With settle false no events are processed here, which lets a test count the rows
    // as they stand before the first drawing.
    SchedulerView& open(const std::vector<ScheduleParameters>& list, bool settle = true) {
        store_.setBytes(keys::schedules.name, encodeSchedules(list));
        view_ = std::make_unique<SchedulerView>(store_, clock_);
        view_->show();
        if (settle) QApplication::processEvents();
        return *view_;
    }
    // Decodes what was written to the store instead of asking the view, so a test sees whether an
    // edit was really saved. It needs a stored list, which open() provides.
    [[nodiscard]] std::vector<ScheduleParameters> storedList() const {
        return decodeSchedules(store_.bytes(keys::schedules.name), now_, Calendar::utc());
    }

    // A Tuesday; the date that scheduleOf fills in, 12 March, lies two days ahead of it.
    Instant now_ = utcInstant(2026, 3, 10, 10, 0);
    testing::MemorySettingsStore store_;
    TimeSource clock_;
    std::unique_ptr<SchedulerView> view_;
};

TEST_F(FormUse, TheListBoxFillsItsRowsAndTheRestWithItsOwnColour) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SchedulerView& view = open({scheduleOf(Frequency::daily, {8, 0}), scheduleOf(Frequency::daily, {9, 0})});
        if (dark) view.setPalette(darkPalette());
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        // The box's corner in the view's coordinates, used below as image pixels as well. The two
        // agree at a device pixel ratio of 1.
        const QPoint box = view.list()->mapTo(&view, QPoint(0, 0));
        const QColor wanted = listBackground(view.palette());
        // A row is 42 pixels high. So 21 is the middle of the first row, 2 * 42 + 21 = 105 the
        // middle of the plus row after two schedules, and 150 lies below the plus row, which ends
        // at 126.
        const struct {
            const char* name;
            QPoint at;
        } spots[] = {
            {"a row between its time and its switch", box + QPoint(330, 21)},
            {"the plus row beside its button", box + QPoint(200, 2 * 42 + 21)},
            {"the box below the rows", box + QPoint(200, 150)},
        };
        for (const auto& spot : spots) {
            EXPECT_EQ(image.pixelColor(spot.at).name(), wanted.name()) << spot.name;
        }
        // A row lifted by a drag is drawn on the same colour.
        ScheduleListBox& list = *view.list();
        // The row is lifted by 5 pixels, so the point looked at moves from 21 to 26 and still
        // meets the same spot of the row.
        list.dragGesture().dragChanged(list.schedules()[0].id, 5);
        QApplication::processEvents();
        EXPECT_EQ(view.grab().toImage().pixelColor(box + QPoint(330, 26)).name(), wanted.name());
        list.dragGesture().dragEnded();
    }
}

// Each scheme is given to the widgets directly, and colours are then compared in two ways: as the
// widgets report them, and for the row's menu as pixels of a grabbed image. Parts that are shapes
// need a ratio of 3, the word "Delete" needs 4.5 because it is read as text.
TEST_F(FormUse, IndicatorsAndSeparatorsStandOutByThreeToOne) {
    QPalette gtkLight = QApplication::palette();
    gtkLight.setColor(QPalette::Window, QColor(246, 245, 244));
    gtkLight.setColor(QPalette::WindowText, QColor(46, 52, 54));
    gtkLight.setColor(QPalette::Base, Qt::white);
    gtkLight.setColor(QPalette::Highlight, QColor(53, 132, 228));
    QPalette rendered = darkPalette();
    rendered.setColor(QPalette::Window, QColor(50, 50, 50));
    rendered.setColor(QPalette::Highlight, QColor(10, 132, 255));
    const struct {
        const char* name;
        QPalette palette;
    } schemes[] = {{"Qt's own", QApplication::palette()},
                   {"GTK light", gtkLight},
                   {"GTK dark", darkPalette()},
                   {"the renderer's dark", rendered}};
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        RadioButton radio(QStringLiteral("Always"));
        radio.setPalette(scheme.palette);
        const RadioButton::IndicatorColours colours = radio.indicatorColours();
        // The ring has a colour on either side of it, the background outside and the fill inside,
        // and must stand out from both. The dot lies on the disc, so it is measured against that
        // and not against the background.
        EXPECT_GE(contrastRatio(colours.ring, colours.background), 3.0);
        EXPECT_GE(contrastRatio(colours.ring, colours.fill), 3.0);
        EXPECT_GE(contrastRatio(colours.disc, colours.background), 3.0);
        EXPECT_GE(contrastRatio(colours.dot, colours.disc), 3.0);

        ToggleSwitch toggle;
        toggle.setPalette(scheme.palette);
        for (const bool on : {false, true}) {
            // Both states are measured on the list's colour and on the form's, four checks for
            // each scheme, so the switch can be placed on either.
            for (const QColor& behind : {listBackground(scheme.palette), formBackground(scheme.palette)}) {
                EXPECT_GE(contrastRatio(toggle.trackColour(on), behind), 3.0) << (on ? "on" : "off");
            }
        }

        PopupMenu menu;
        menu.setPalette(scheme.palette);
        EXPECT_GE(contrastRatio(menu.separatorColour(), scheme.palette.color(QPalette::Window)), 3.0);
        // lighter(108) raises the brightness by 8 percent: the dark base of 45 becomes about 49,
        // while white stays white. The one separator colour has to hold against this as well as
        // against the window colour.
        EXPECT_GE(contrastRatio(menu.separatorColour(), scheme.palette.color(QPalette::Base).lighter(108)), 3.0);

        // The row's menu: an edge that sets it apart from the list, and
        // "Delete" readable as text.
        SchedulerView& view = open({scheduleOf(Frequency::daily, {8, 0})});
        // Made without a parent, the menu belongs to nobody else, so the unique_ptr must delete
        // it.
        std::unique_ptr<QMenu> rowMenu(view.list()->rowsInOrder()[0]->makeContextMenu(nullptr));
        rowMenu->setPalette(scheme.palette);
        // The menu is never shown here, so it has to be given its size by hand before it is
        // grabbed and its entries are asked for their geometry.
        rowMenu->adjustSize();
        const QImage image = rowMenu->grab().toImage();
        // At half the height, column 0 is the menu's edge and column 6 lies past it, so comparing
        // the two pixels measures how well the edge shows.
        const QColor inside = image.pixelColor(6, image.height() / 2);
        EXPECT_GE(contrastRatio(image.pixelColor(0, image.height() / 2), inside), 3.0) << "the menu's edge";
        const QRect deleteArea = rowMenu->actionGeometry(rowMenu->actions().back());
        // Near the right end of the entry, clear of the word, the pixel shows the plain background
        // that the letters are drawn on.
        const QColor behind = image.pixelColor(deleteArea.right() - 4, deleteArea.center().y());
        // Smoothed letters have many pixels of mixed colour, so the strongest contrast in the
        // entry stands for the text. The search starts at 1, the ratio of two equal colours, so an
        // entry with nothing drawn in it fails.
        double strongest = 1;
        for (int y = deleteArea.top(); y <= deleteArea.bottom(); ++y) {
            for (int x = deleteArea.left(); x <= deleteArea.right(); ++x) {
                strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), behind));
            }
        }
        EXPECT_GE(strongest, 4.5) << "Delete against its menu";
    }
}

TEST_F(FormUse, EveryPartOfARowOpensTheRowsMenuByPointerMenuKeyAndShiftF10) {
    const ScheduleParameters weekly = scheduleOf(Frequency::weekly, {6, 45});
    const ScheduleParameters once = scheduleOf(Frequency::once, {9, 30});
    const ScheduleParameters daily = scheduleOf(Frequency::daily, {8, 0});
    SchedulerView& view = open({weekly, once, daily});
    ScheduleListBox& list = *view.list();
    ScheduleRow* w = list.rowFor(weekly.id)->row();
    ScheduleRow* o = list.rowFor(once.id)->row();
    // Entry 1 of the frequency menu is Weekly. Triggering it below turns this daily row into a
    // weekly one after the list was built, which checks that parts added late open the menu too.
    ScheduleRow* later = list.rowFor(daily.id)->row();
    // Its day cells are made only now.
    later->frequencyMenu()->choices()->actions()[1]->trigger();
    ASSERT_NE(later->weekdayPicker(), nullptr);
    // The pointer lands on the line edit inside the editor, while the keyboard focus is held by
    // the editor around it, so the two ways of opening the menu start from different widgets.
    const auto inner = [](QDateTimeEdit* editor) { return editor->findChild<QLineEdit*>(); };

    const struct {
        const char* name;
        QWidget* pointed;  // what the pointer is over
        QWidget* focused;  // what has the keyboard, or nothing
    } parts[] = {
        {"the row's empty part", list.rowFor(weekly.id), nullptr},
        {"the drag handle", list.rowFor(weekly.id)->handle(), nullptr},
        {"the frequency menu", w->frequencyMenu(), w->frequencyMenu()},
        {"the word on", w->connectingWord(), nullptr},
        {"a day cell", w->weekdayPicker()->cell(Weekday::monday), w->weekdayPicker()->cell(Weekday::monday)},
        {"the word at", w->atWord(), nullptr},
        {"the time field", inner(w->timeField()->editor()), w->timeField()->editor()},
        {"the switch", w->enabledSwitch(), w->enabledSwitch()},
        {"the date field", inner(o->dateField()->editor()), o->dateField()->editor()},
        {"a day cell made later", later->weekdayPicker()->cell(Weekday::friday),
         later->weekdayPicker()->cell(Weekday::friday)},
    };
    enum class Way { pointer, menuKey, shiftF10 };
    for (const auto& part : parts) {
        for (const Way way : {Way::pointer, Way::menuKey, Way::shiftF10}) {
            QWidget* target = way == Way::pointer ? part.pointed : part.focused;
            // Parts that cannot have the focus are tried by pointer alone. Of the ten parts six
            // take the keyboard, so the menu is opened 10 + 2 * 6 = 22 times.
            if (!target) continue;
            SCOPED_TRACE(std::string(part.name) + (way == Way::pointer ? " by pointer"
                                                   : way == Way::menuKey ? " by the Menu key"
                                                                         : " by Shift+F10"));
            const QPoint centre = target->rect().center();
            if (way == Way::shiftF10) {
                // Only the key itself is sent, with no context menu event, so it is up to the form
                // to turn Shift+F10 into its menu.
                QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
            } else {
                // What the window sends for a right click or the Menu key.
                QContextMenuEvent event(way == Way::pointer ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard,
                                        centre, target->mapToGlobal(centre));
                QApplication::sendEvent(target, &event);
            }
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QStringList titles;
            for (const QAction* action : menu->actions()) titles << action->text();
            // The empty title in the middle belongs to the separator.
            EXPECT_EQ(titles, (QStringList{QStringLiteral("Duplicate"), QString(), QStringLiteral("Delete")}));
            // Climbs from the part to the list row around it. That row must be the menu's parent,
            // or the menu could act for the wrong schedule.
            QWidget* row = target;
            while (row && !qobject_cast<ScheduleListRow*>(row)) row = row->parentWidget();
            EXPECT_EQ(menu->parentWidget(), row);
            menu->close();
            // Anything handed to deleteLater is removed now. No event loop is running that would
            // do it, and a closed menu should not linger into the next round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(FormUse, TheFrequencyMenuMarksOneChoiceAndOpensOnIt) {
    for (const Frequency frequency : {Frequency::daily, Frequency::weekly, Frequency::once}) {
        SCOPED_TRACE(textValue(frequency));
        FrequencyMenu button;
        button.setFrequency(frequency);
        button.show();
        const QList<QAction*> entries = button.choices()->actions();
        // The enumerator's value serves as the index in the menu, so the order of Frequency and
        // the order of the entries must stay the same: daily 0, weekly 1, once 2.
        const auto current = static_cast<qsizetype>(frequency);
        const QAction* active = nullptr;
        bool looked = false;
        // showMenu blocks in an event loop of its own while the menu is open, so the look inside
        // is queued beforehand. The callback must also close the menu, or showMenu would not
        // return.
        QTimer::singleShot(0, &button, [&] {
            active = button.choices()->activeAction();
            looked = true;
            button.choices()->close();
        });
        button.showMenu();
        EXPECT_TRUE(QTest::qWaitFor([&] { return looked; }, 2000));
        EXPECT_EQ(active, entries[current]);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]->isChecked(), i == current) << i;
            ASSERT_NE(entries[i]->actionGroup(), nullptr);
            // Exclusiveness is checked on the group as well as on the marks, since it is what lets
            // assistive technologies present the entries as one choice among several.
            EXPECT_TRUE(entries[i]->actionGroup()->isExclusive());
        }
    }
}

TEST_F(FormUse, TheRadioButtonsActionsStoreTheChoice) {
    // A setting that is absent, one that is not a known word ("sometimes") and both known ones are
    // tried. In each case the word stored afterwards depends on the button alone: "always" for
    // Always, "counting" for the other.
    const struct {
        const char* stored;  // nullptr: absent
        bool onAlways;
        const char* action;
        const char* expected;
    } cases[] = {
        {nullptr, false, "Toggle", "counting"},
        {"counting", true, "Toggle", "always"},
        {"counting", true, "Press", "always"},
        {"sometimes", true, "Press", "always"},
        {"always", false, "Press", "counting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " on " + (c.onAlways ? "Always" : "When Counting Down") + " over " +
                     (c.stored ? c.stored : "nothing"));
        // Every case starts with an empty store, so a word left by the case before cannot pass for
        // the one expected.
        store_ = testing::MemorySettingsStore();
        if (c.stored) store_.setText(keys::showMenu.name, c.stored);
        SchedulerView& view = open({});
        QRadioButton* button = c.onAlways ? view.alwaysButton() : view.countingButton();
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(access, nullptr);
        ASSERT_NE(access->actionInterface(), nullptr);
        access->actionInterface()->doAction(QString::fromUtf8(c.action));
        // Qt may carry out a press as an animated click that ends a little later, so the store is
        // polled for up to two seconds instead of being read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return store_.text(keys::showMenu.name) == c.expected; }, 2000))
            << store_.text(keys::showMenu.name).value_or("(nothing)");
        EXPECT_TRUE(button->isChecked());
    }
}

// The x of the middle of the character at `index` in a field's text.
QPoint characterAt(QLineEdit* line, int index) {
    // Scans the field from the left for the first pixel that gives cursor position index and the
    // first that gives index + 1, and returns the point halfway between them. The index must be
    // that of an existing character: for "08:00" the last one is 4, as position 5 is the end of
    // the text. Past that, right would stay at -1 and the point would be wrong.
    int left = -1;
    int right = -1;
    for (int x = 0; x < line->width() && right < 0; ++x) {
        const int position = line->cursorPositionAt(QPoint(x, line->height() / 2));
        if (position == index && left < 0) left = x;
        if (position == index + 1) right = x;
    }
    return {(left + right) / 2, line->height() / 2};
}

TEST_F(FormUse, AClickChoosesTheSectionAndTypingFillsItThenTheNext) {
    // The hour takes digits until no further one could fit. After "2" a "3" still makes 23, and
    // the 59 that follows goes to the minutes. A first "3" is complete at once, since no hour
    // starts with it, so "307" reads as 3:07. With "23" alone the minutes keep their 00.
    const struct {
        const char* name;
        int clicked;  // character index in "08:00"
        const char* typed;
        TimeOfDay expected;
    } cases[] = {
        {"the hour, then 2359", 1, "2359", {23, 59}},
        {"the hour's first digit, 23 alone", 0, "23", {23, 0}},
        {"the hour, a 3 fills it", 1, "307", {3, 7}},
        {"the minute", 4, "45", {8, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A duration field, so the text is "08:00" in any locale and the character indices in the
        // table hold.
        TimeField field(true, &listBackground);
        field.setTime({8, 0});
        field.show();
        QApplication::setActiveWindow(&field);
        auto* line = field.editor()->findChild<QLineEdit*>();
        QTest::mouseClick(line, Qt::LeftButton, {}, characterAt(line, c.clicked));
        QApplication::processEvents();
        QTest::keyClicks(field.editor(), QString::fromUtf8(c.typed));
        EXPECT_EQ(field.time(), c.expected) << field.editor()->text().toStdString();
    }
}

// Notches of a mouse wheel at `at` in `top`, delivered as the window system
// delivers them: to the widget under the pointer at each notch, and from
// there up to its parents while ignored. Positive notches turn away from
// the user.
void turnWheel(QWidget& top, QPoint at, int notches) {
    for (int i = 0; i < std::abs(notches); ++i) {
        QWidget* under = top.childAt(at);
        if (!under) under = &top;
        // The position is translated for the widget that receives the event. An angle of 120 is
        // one notch, counted in eighths of a degree.
        QWheelEvent wheel(under->mapFrom(&top, QPointF(at)), top.mapToGlobal(QPointF(at)), QPoint(),
                          QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // sendEvent would take the spontaneity away, and with it the way up.
        qApp->notify(under, &wheel);
        QApplication::processEvents();
    }
}

TEST_F(FormUse, TheWheelOverAFieldWithoutFocusScrollsTheListAndStoresNothing) {
    // Twelve rows and the plus row need 13 * 42 = 546 pixels, more than the 462 the box shows, so
    // this list can scroll. The four daily rows below need 5 * 42 = 210 and cannot.
    std::vector<ScheduleParameters> onces;
    for (int i = 0; i < 12; ++i) {
        onces.push_back(scheduleOf(Frequency::once, {6, 45}));
        onces.back().date = {2026, 3, 12};
    }
    const std::vector<ScheduleParameters> dailies = {scheduleOf(Frequency::daily, {6, 45}),
                                                     scheduleOf(Frequency::daily, {7, 0}),
                                                     scheduleOf(Frequency::daily, {7, 15}),
                                                     scheduleOf(Frequency::daily, {7, 30})};
    using FieldOf = std::function<QDateTimeEdit*(SchedulerView&)>;
    // Fields are looked up by functions because the table is written before any view exists; each
    // is called once open() has built one.
    const FieldOf firstDate = [](SchedulerView& v) { return v.list()->rowsInOrder()[0]->row()->dateField()->editor(); };
    const FieldOf firstTime = [](SchedulerView& v) { return v.list()->rowsInOrder()[0]->row()->timeField()->editor(); };
    const FieldOf bound = [](SchedulerView& v) { return v.countdownStartField()->editor(); };
    const struct {
        const char* name;
        const std::vector<ScheduleParameters>& list;
        FieldOf field;
        bool focused;
        int notches;
        bool listScrolls;
        const char* startAfter;
        TimeOfDay firstTimeAfter;
    } cases[] = {
        {"12 dates, the list scrolls under the pointer", onces, firstDate, false, -10, true, "08:00", {6, 45}},
        {"a time in a short list", dailies, firstTime, false, 3, false, "08:00", {6, 45}},
        {"a bound below the list", dailies, bound, false, 3, false, "08:00", {6, 45}},
        {"a focused time steps its hour", dailies, firstTime, true, 3, false, "08:00", {9, 45}},
        {"a focused bound steps its hour", dailies, bound, true, -2, false, "06:00", {6, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_ = testing::MemorySettingsStore();
        SchedulerView& view = open(c.list);
        view.activateWindow();
        QApplication::setActiveWindow(&view);
        const std::string stored = *store_.bytes(keys::schedules.name);
        QDateTimeEdit* field = c.field(view);
        if (c.focused) {
            field->setFocus();
            // A step changes the current section, so the hour is chosen first. Three notches up
            // then take 6:45 to 9:45, and two down take the bound from 08:00 to 06:00.
            field->setSelectedSection(QDateTimeEdit::HourSection);
        }
        // The point stays where it is in the view while the list scrolls beneath it. In the first
        // case other date fields therefore pass under the pointer, and they must not take the
        // wheel either.
        const QPoint at = field->mapTo(&view, field->rect().center());
        turnWheel(view, at, c.notches);

        EXPECT_EQ(view.list()->scrollArea()->verticalScrollBar()->value() > 0, c.listScrolls);
        // An absent key stands for 08:00, so a start that was never written compares equal to one
        // left alone.
        EXPECT_EQ(store_.text(keys::countdownStart.name).value_or("08:00"), c.startAfter);
        const auto list = storedList();
        ASSERT_EQ(list.size(), c.list.size());
        EXPECT_EQ(list[0].time, c.firstTimeAfter);
        // Qt's spin boxes accept the focus from the wheel by default, after which further notches
        // would change the value. So besides the unchanged bytes, no date or time editor may have
        // ended up with the focus.
        if (!c.focused) {
            EXPECT_EQ(*store_.bytes(keys::schedules.name), stored);
            EXPECT_FALSE(qobject_cast<QDateTimeEdit*>(QApplication::focusWidget()));
        }
    }
}

TEST_F(FormUse, DeleteByKeyboardLeavesTheFocusOnTheRowThatTookThePlaceOrOnPlus) {
    const struct {
        const char* name;
        int count;
        int deleted;
    } cases[] = {{"the middle of three", 3, 1}, {"the first of three", 3, 0}, {"the last", 3, 2}, {"the only one", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchedulerView& view = open(weeklies(c.count));
        QApplication::setActiveWindow(&view);
        // Taken before the deletion. The deleted row's pointer must not be used afterwards, but
        // those of its neighbours are still good for the comparison at the end.
        const std::vector<ScheduleListRow*> rows = view.list()->rowsInOrder();
        QWidget* time = rows[static_cast<std::size_t>(c.deleted)]->row()->timeField()->editor();
        time->setFocus(Qt::TabFocusReason);
        QTest::keyClick(time, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menu->setActiveAction(menu->actions().back());
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
        // The window is active again once its menu has gone.
        QApplication::setActiveWindow(&view);

        ASSERT_EQ(storedList().size(), static_cast<std::size_t>(c.count - 1));
        // Positions are those before the deletion. With row 1 of three deleted, old row 2 moves up
        // and gets the focus on its frequency menu; with row 2 deleted, 3 is past the end and the
        // plus button gets it.
        const std::size_t next = static_cast<std::size_t>(c.deleted) + 1;
        QWidget* wanted = next < rows.size() ? static_cast<QWidget*>(rows[next]->row()->frequencyMenu())
                                             : view.list()->addRow()->button();
        EXPECT_EQ(QApplication::focusWidget(), wanted);
    }
}

TEST_F(FormUse, TabWalksTheFormInReadingOrderFromTheWindowAndBringsEachStopIntoView) {
    const struct {
        const char* name;
        int schedules;
        int windowHeight;
    } cases[] = {{"a fresh window with two schedules", 2, 0}, {"twelve on a short screen: everything scrolls", 12, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight to the store, because this test places a form of its own inside a
        // scrolling window instead of using open().
        store_.setBytes(keys::schedules.name, encodeSchedules(weeklies(c.schedules)));
        // A window as the settings window is: it keeps the focus itself until
        // the user moves it, and scrolls the form on a short screen.
        QMainWindow window;
        window.setFocusPolicy(Qt::ClickFocus);
        auto* scroller = new QScrollArea(&window);
        scroller->setFocusPolicy(Qt::NoFocus);
        auto* form = new SchedulerView(store_, clock_);
        scroller->setWidget(form);
        window.setCentralWidget(scroller);
        // A height of 0 in the table means as tall as the form wants, with 10 pixels to spare, so
        // the outer scroller has nothing to scroll in that case. At 400 pixels the list and the
        // form around it both scroll.
        window.resize(560, c.windowHeight > 0 ? c.windowHeight : form->sizeHint().height() + 10);
        window.show();
        QApplication::setActiveWindow(&window);
        window.setFocus();
        QApplication::processEvents();
        // The focus follows into view as the settings window's scroller
        // does, which shows a field's text cursor with 20 pixels around it.
        QObject::connect(qApp, &QApplication::focusChanged, scroller, [scroller](QWidget*, QWidget* now) {
                if (now && scroller->widget()->isAncestorOf(now)) scroller->ensureWidgetVisible(now, 0, 20);
            });

        std::vector<QWidget*> expected;
        // The rows come first, from top to bottom, each with its own stops in order; the controls
        // under the list follow. Both radio buttons are expected as stops, whichever of them is
        // chosen.
        for (ScheduleListRow* row : form->list()->rowsInOrder()) {
            for (QWidget* stop : row->row()->tabStops()) expected.push_back(stop);
        }
        expected.insert(expected.end(), {form->list()->addRow()->button(), form->countdownStartField()->editor(),
                                         form->countdownEndField()->editor(), form->alwaysButton(),
                                         form->countingButton(), form->reminderSwitch()});
        // Round once and back to the start; a time's Tab first walks its parts.
        std::vector<QWidget*> reached;
        // Ends when one stop more than expected has been reached. The limit of 600 presses keeps a
        // focus that is stuck, or moving within one field, from looping for ever.
        for (int press = 0; press < 600 && reached.size() <= expected.size(); ++press) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &window, Qt::Key_Tab);
            QApplication::processEvents();
            focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            // A press that moves from the hour to the minutes leaves the focus on the same editor,
            // so it is not counted as a new stop.
            if (!reached.empty() && reached.back() == focused) continue;
            reached.push_back(focused);
            // A row's stop lies inside both viewports and must be wholly visible in each; the
            // controls below the list lie inside the outer one alone and skip the list's.
            for (const QWidget* viewport : {form->list()->scrollArea()->viewport(), scroller->viewport()}) {
                if (!viewport->isAncestorOf(focused)) continue;
                const QRect shown(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
                EXPECT_TRUE(viewport->rect().contains(shown))
                    << "stop " << reached.size() << " (" << focused->metaObject()->className() << ") at y "
                    << shown.y() << " in a viewport " << viewport->height() << " high";
            }
        }
        std::vector<QWidget*> wanted = expected;
        // The first stop is expected once more at the end, which shows that Tab goes round and
        // does not leave the form or halt at its last control.
        wanted.push_back(expected.front());
        EXPECT_EQ(reached, wanted);
    }
}

TEST_F(FormUse, TheOpenFrequencyMenuShowsItsEntriesToAssistiveTechnologiesTheHighlightedOneFocused) {
    const struct {
        Frequency current;
        const char* focused;
    } cases[] = {{Frequency::daily, "Daily"}, {Frequency::weekly, "Weekly"}, {Frequency::once, "Once"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        SchedulerView& view = open({scheduleOf(c.current, {6, 45})});
        QApplication::setActiveWindow(&view);
        FrequencyMenu* button = view.list()->rowsInOrder()[0]->row()->frequencyMenu();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(node->childCount(), 0) << "closed";
        QStringList entries;
        QStringList focused;
        // The menu runs a loop of its own; it is looked at from inside.
        QTimer::singleShot(0, button, [&] {
            // The node has the menu as its one child while the menu is open. If it had not, both
            // lists would stay empty and the comparisons after showMenu would fail.
            if (node->childCount() == 1) {
                QAccessibleInterface* menu = node->child(0);
                EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
                for (int i = 0; i < menu->childCount(); ++i) {
                    QAccessibleInterface* entry = menu->child(i);
                    entries << entry->text(QAccessible::Name);
                    if (entry->state().focused) focused << entry->text(QAccessible::Name);
                }
            }
            // Outside the condition on purpose: the menu must be closed whatever was found, or
            // showMenu would not return.
            button->choices()->close();
        });
        button->showMenu();
        EXPECT_EQ(entries, (QStringList{QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Once")}));
        // Compared as a whole list, so a second entry reported as focused fails the test just as a
        // missing one does.
        EXPECT_EQ(focused, QStringList{QString::fromUtf8(c.focused)});
        EXPECT_EQ(node->childCount(), 0) << "closed again";
    }
}

TEST_F(FormUse, ABoundTheFieldCannotHoldShowsAsStoredAndOnlyAnEditWrites) {
    // Each row gives a stored text, how the field shows it, and one edit with the text it must
    // leave behind. "7:75" is shown padded as "07:75". The part that is not edited keeps its
    // digits, so typing 09 over the hour of "24:00" stores "09:00".
    const struct {
        const char* stored;
        const char* shown;
        QDateTimeEdit::Section section;
        std::function<void(QWidget*)> edit;
        const char* storedAfter;
    } cases[] = {
        {"24:00", "24:00", QDateTimeEdit::HourSection, [](QWidget* e) { QTest::keyClicks(e, "09"); }, "09:00"},
        // A step lands on the nearest value the field can hold, not one past it.
        {"7:75", "07:75", QDateTimeEdit::MinuteSection, [](QWidget* e) { QTest::keyClick(e, Qt::Key_Down); },
         "07:59"},
        {"100:00", "100:00", QDateTimeEdit::HourSection, [](QWidget* e) { QTest::keyClick(e, Qt::Key_Down); },
         "23:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store_ = testing::MemorySettingsStore();
        store_.setText(keys::countdownStart.name, c.stored);
        SchedulerView& view = open({});
        QDateTimeEdit* editor = view.countdownStartField()->editor();
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.shown));
        // Whole, not clipped: the field is as wide as the text it shows.
        EXPECT_GE(editor->width(), editor->fontMetrics().horizontalAdvance(QString::fromUtf8(c.shown)) + 6);
        // Minutes pass, the form looks at the store again: nothing moves.
        for (int minute = 1; minute <= 3; ++minute) {
            now_ += std::chrono::minutes{1};
            view.refresh();
            view.minuteStarted();
        }
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(store_.text(keys::countdownStart.name), c.stored);

        editor->setFocus();
        // The section is chosen before the edit, so that the keys reach the hour or the minutes as
        // the table says.
        editor->setSelectedSection(c.section);
        c.edit(editor);
        EXPECT_EQ(store_.text(keys::countdownStart.name), c.storedAfter);
    }

    // A schedule's time and date likewise.
    ScheduleParameters odd = scheduleOf(Frequency::once, {25, 0});
    odd.date = {2027, 2, 30};
    SchedulerView& view = open({odd});
    // Read once the form is open, so the comparison at the end tells whether the refresh five
    // minutes later wrote anything.
    const std::string bytes = *store_.bytes(keys::schedules.name);
    ScheduleRow* row = view.list()->rowFor(odd.id)->row();
    QDateTimeEdit* date = row->dateField()->editor();
    EXPECT_EQ(row->timeField()->editor()->text(), QStringLiteral("25:00"));
    // The expected text is built with the editor's own format, so the check does not depend on the
    // order of day and month in the locale.
    EXPECT_EQ(date->text(), recordText(odd.date, date->displayFormat()));
    now_ += std::chrono::minutes{5};
    view.refresh();
    EXPECT_EQ(*store_.bytes(keys::schedules.name), bytes);
}

TEST_F(FormUse, AWriteThatChangesNothingLeavesTheFileAndItsCommentsAlone) {
    const std::string current = encodeSchedules({scheduleOf(Frequency::weekly, {6, 45})});
    // A list in the current form, or none, gives the form nothing to rewrite. One in the older
    // form is expected to be stored anew, so there the file must differ.
    const struct {
        const char* name;
        std::optional<std::string> list;
        bool fileKept;
    } cases[] = {
        {"a list in the current form", current, true},
        {"no list", std::nullopt, true},
        {"a list in the older form", R"([{"selectedFrequency":"Daily","selectedTime":600000000}])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("Dawnlet.conf"));
        {
            // The writer lives in a block of its own, so it is gone, and its values are in the
            // file, before the file is read back and given its comment.
            QSettingsStore writer(path.toStdString());
            if (c.list) writer.setBytes(keys::schedules.name, *c.list);
            writer.setText(keys::showMenu.name, "counting");
            writer.setText(keys::countdownStart.name, "08:00");
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // QSettings drops comments when it writes a file, so this first line shows up any rewrite,
        // even one that stores the same values again.
        const QByteArray written = "; my wake-ups, kept by hand\n" + file.readAll();
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written);
        file.close();

        // This test uses a store on a real file in place of the fixture's. The view is declared
        // after it and so is destroyed first.
        QSettingsStore settings(path.toStdString());
        SchedulerView view(settings, clock_);
        view.show();
        QApplication::processEvents();
        // A choice the user makes again, as it is stored.
        QTest::mouseClick(view.countingButton(), Qt::LeftButton);
        view.close();

        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        EXPECT_EQ(after == written, c.fileKept) << after.toStdString();
    }
}

TEST_F(FormUse, ALongListKeepsTheFullRowWidthUnderItsScrollBar) {
    // The box shows 462 pixels, which is 11 * 42. Ten rows and the plus row fill it exactly; with
    // eleven rows 504 are needed and the bar appears.
    const struct {
        int count;
        bool scrolls;
    } cases[] = {{10, false}, {11, true}, {100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SchedulerView& view = open(weeklies(c.count));
        ScheduleListBox& list = *view.list();
        EXPECT_EQ(list.scrollBar()->isVisibleTo(&view), c.scrolls);
        // The width must be 480 with the bar and without it, as the bar lies over the rows and
        // takes no room from them.
        for (ScheduleListRow* row : list.rowsInOrder()) ASSERT_EQ(row->width(), 480);
        EXPECT_EQ(list.addRow()->width(), 480);
        if (c.scrolls) {
            // Over the rows' trailing padding, inside the outline.
            EXPECT_EQ(list.scrollBar()->geometry().right(), 478);
            EXPECT_LE(list.scrollBar()->width(), 10);
            // What does not fit is what can be scrolled: 12 * 42 - 462 = 42 for eleven rows, and
            // 101 * 42 - 462 = 3780 for a hundred.
            EXPECT_EQ(list.scrollBar()->maximum(), (c.count + 1) * 42 - 462);
            // The bar shown is not the scroll area's own. Moving it must move the other to the
            // same value, or the thumb and the rows would disagree.
            list.scrollBar()->setValue(list.scrollBar()->maximum());
            EXPECT_EQ(list.scrollArea()->verticalScrollBar()->value(), list.scrollBar()->maximum());
        }
    }
}

TEST_F(FormUse, OnlyTheRowsNearTheViewAreBuiltAndKeptTheFocusedOneHeld) {
    const auto hundred = weeklies(100);
    // Left unsettled so that the first count is taken before any event is handled; the second,
    // after 50 ms, shows that drawing adds no rows.
    SchedulerView& view = open(hundred, /*settle=*/false);
    ScheduleListBox& list = *view.list();
    EXPECT_EQ(list.builtRows(), 15U) << "the rows the box shows and four more";
    QTest::qWait(50);
    EXPECT_EQ(list.builtRows(), 15U) << "nothing more once drawn";

    QApplication::setActiveWindow(&view);
    QWidget* held = list.rowFor(hundred[2].id)->row()->timeField()->editor();
    held->setFocus(Qt::OtherFocusReason);
    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    // At the end the bar stands at 3780, which is 90 * 42, so row 90 is the first in view. Rows 86
    // to 99 are fourteen, and the row with the focus makes fifteen.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // Rows 90 to 99 in view, four above them, and the one holding the focus.
    EXPECT_EQ(list.builtRows(), 15U);
    EXPECT_EQ(QApplication::focusWidget(), held);
    ScheduleListRow* last = list.rowFor(hundred[99].id);
    EXPECT_TRUE(last->isVisibleTo(&view));
    // A row's place comes from its index in the whole list, 99 * 42 = 4158, although most rows
    // above it are not built.
    EXPECT_EQ(last->y(), 99 * 42);
    // The accessible list is the rows built, as shown, the plus row last.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(last)->parent();
    // Fifteen rows and the plus row. The held row comes first because it is third in the list, and
    // row 86 follows it directly.
    ASSERT_EQ(rows->childCount(), 16);
    EXPECT_EQ(rows->child(0)->object(), list.rowFor(hundred[2].id));
    EXPECT_EQ(rows->child(1)->object(), list.rowFor(hundred[86].id));
    EXPECT_EQ(rows->child(15)->object(), list.addRow());

    // Rows scrolled in show their own schedule, and an edit there is theirs.
    EXPECT_EQ(last->row()->schedule(), hundred[99]);
    EXPECT_EQ(last->row()->timeField()->editor()->time().hour(), 99 % 24);
    // Row 99 must change in the store and row 95, built at the same time, must not. This shows
    // that the switch acts on its own schedule.
    QTest::mouseClick(last->row()->enabledSwitch(), Qt::LeftButton);
    EXPECT_EQ(storedList()[99].isEnabled, !hundred[99].isEnabled);
    EXPECT_EQ(storedList()[95].isEnabled, hundred[95].isEnabled);
    // Returns the focus to a row near the top. Were it on a row far down, that row would be held
    // after scrolling back and the count below would be sixteen.
    held->setFocus(Qt::OtherFocusReason);

    // Tab past the last row built builds the next one and brings it into view.
    bar->setValue(0);
    QApplication::processEvents();
    ASSERT_EQ(list.builtRows(), 15U);
    // At the top, rows 0 to 14 are built, so the last stop of row 14 has no built row after it.
    const std::vector<QWidget*> stops = list.rowFor(hundred[14].id)->row()->tabStops();
    stops.back()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(stops.back(), Qt::Key_Tab);
    QApplication::processEvents();
    ScheduleListRow* next = enclosingRow(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id(), hundred[15].id);
    // A row's place in the viewport is its y less the bar's value. Row 15 covers 630 to 672, so in
    // a view of 462 the bar must stand between 210 and 630.
    EXPECT_GE(next->y() - bar->value(), 0);
    EXPECT_LE(next->y() + 42 - bar->value(), list.scrollArea()->viewport()->height());

    // Changed while most rows are not built, the list still knows every row.
    SchedulerView& again = open(hundred, /*settle=*/false);
    // This row lies far below the built ones. After its removal old row 61 must be number 60, both
    // in the store and in the list; the view opened earlier is gone, so nothing taken from it may
    // be used here.
    again.list()->deleteSchedule(hundred[60].id);
    const auto stored = storedList();
    ASSERT_EQ(stored.size(), 99U);
    EXPECT_EQ(stored[60].id, hundred[61].id);
    EXPECT_EQ(again.list()->rowsInOrder()[60]->id(), hundred[61].id);
}

TEST_F(FormUse, AScreenReaderMeetsAddScheduleOnce) {
    SchedulerView& view = open({});
    std::vector<QAccessibleInterface*> named;
    std::vector<QAccessibleInterface*> described;
    // A std::function, because the walk calls itself and a plain lambda has no name to do so by.
    // It visits the whole accessible tree below the form, depth first.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->text(QAccessible::Name) == QStringLiteral("Add Schedule")) named.push_back(node);
        if (node->text(QAccessible::Description) == QStringLiteral("Add Schedule")) described.push_back(node);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&view));
    ASSERT_EQ(named.size(), 1U);
    EXPECT_EQ(named[0]->role(), QAccessible::Button);
    EXPECT_TRUE(described.empty()) << described.size() << " descriptions repeat the name";
    // The pointer still gets the tip, anywhere on the row.
    AddScheduleRow* row = view.list()->addRow();
    // Sent straight to the row at a point away from its button, so the tip must belong to the row
    // as a whole.
    QHelpEvent tip(QEvent::ToolTip, QPoint(300, 21), row->mapToGlobal(QPoint(300, 21)));
    QApplication::sendEvent(row, &tip);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Add Schedule"));
    // The tip is global to the application, so it is taken down before another test can find it.
    QToolTip::hideText();
}

// Run with the two-screen offscreen configuration (ctest: settings-two-screens).
TEST(TwoScreens, ThePreviewBadgeIsDrawnAtTheScaleOfTheFormsScreen) {
    if (QGuiApplication::screens().size() < 2) {
        GTEST_SKIP() << "needs the two-screen offscreen configuration";
    }
    testing::MemorySettingsStore store;
    store.setBytes(keys::schedules.name, encodeSchedules({scheduleOf(Frequency::daily, {8, 0})}));
    // Four hours before the one schedule. The clock given to the view captures this value by copy,
    // so time stands still while the window changes screens.
    const Instant now = utcInstant(2026, 3, 10, 4, 0);
    SchedulerView view(store, {[now] { return now; }, [] { return Calendar::utc(); }});
    view.show();
    QApplication::processEvents();
    std::optional<QSizeF> logical;
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        // The window handle exists once the view has been shown, so this has to come after show().
        // The events processed next let the form notice the new screen before its badge is read.
        view.windowHandle()->setScreen(screen);
        QApplication::processEvents();
        const QPixmap badge = view.preview()->pixmap();
        ASSERT_FALSE(badge.isNull());
        EXPECT_EQ(badge.devicePixelRatio(), screen->devicePixelRatio());
        // The same size on screen, drawn in that many more pixels.
        if (!logical) logical = badge.deviceIndependentSize();
        EXPECT_NEAR(badge.deviceIndependentSize().width(), logical->width(), 1.0);
    }
}

}  // namespace
}  // namespace dawnlet
