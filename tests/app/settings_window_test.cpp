/*
 * Tests the settings window from its geometry rules up to its behaviour on screen. The first tests
 * feed tables of rectangles and texts to the plain functions that parse, check and correct a
 * frame. The fixture then gives a SettingsWindowController a form factory and an in-memory store,
 * and the tests show, move and close the real window. Closing writes the frame to the store and
 * destroys the window with its form; the next show builds both anew and reads the frame back.
 * Window changes take effect through posted events, so settle() comes between an action and its
 * check.
 */
#include "app/settings_window.h"
#include "support/memory_settings_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

// keptOnScreenTop: usable area y 80..1000 (top 80, height 920).
struct KeepOnScreenCase {
    const char* name;
    // The frame's lower edge is frameTop + frameHeight, which is what gets compared with the
    // area's end at 1000.
    int frameTop;
    int frameHeight;
    // The new top, or nothing if the frame should stay where it is.
    std::optional<int> expectedTop;
};

// A frame is moved only if its lower edge passes 1000. 340 + 700 = 1040 is 40 too low, so the top
// goes to 300. For 100 + 1100 = 1200 the same step would give -100, above the area, so the top
// stops at 80. An edge at exactly 1000 needs no move.
TEST(KeepOnScreenTest, LiftsOnlyWhatSankBelowTheUsableArea) {
    const QRect area(0, 80, 1440, 920);
    const KeepOnScreenCase cases[] = {
        {"fits, bottom 40 below: lifted onto the bottom", 340, 700, 300},
        {"taller than the area: top on the area's top", 100, 1100, 80},
        {"taller and far down: top on the area's top", 900, 1100, 80},
        {"bottom above the area's bottom, short", 880, 100, std::nullopt},
        {"bottom above the area's bottom, tall and sticking out above", -120, 1100, std::nullopt},
        {"bottom exactly on the area's bottom", 300, 700, std::nullopt},
        {"above the area entirely: never moved down", -800, 500, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keptOnScreenTop(area, QRect(200, c.frameTop, 520, c.frameHeight)), c.expectedTop) << c.name;
    }
}

// A frame is four whole numbers, x, y, width and height, with one space between them and none
// around them. Negative positions are valid, as on a screen left of the main one, but width and
// height must be above zero.
TEST(SavedFrameTest, ReadsOnlyWellFormedFrames) {
    EXPECT_EQ(parseSavedFrame("12 34 560 300"), QRect(12, 34, 560, 300));
    EXPECT_EQ(parseSavedFrame("-1440 -20 520 61"), QRect(-1440, -20, 520, 61));
    EXPECT_EQ(parseSavedFrame(savedFrameText(QRect(-5, 7, 520, 61))), QRect(-5, 7, 520, 61));
    // 99999999999 does not fit in an int. 2000000 does and is still refused, so the parser has a
    // tighter limit of its own.
    for (const char* bad : {"", "1 2 3", "1 2 3 4 5", "1  2 3 4", "1 2 0 4", "1 2 3 -4", "a b c d", " 1 2 3 4",
                            "1 2 3 4 ", "99999999999 0 10 10", "2000000 0 10 10", "1.5 2 3 4"}) {
        EXPECT_EQ(parseSavedFrame(bad), std::nullopt) << '"' << bad << '"';
    }
}

TEST(SavedFrameTest, AFrameOffEveryScreenIsNotReachable) {
    // Two screens side by side, together spanning x from 0 to 3200. A frame at 3000 overlaps the
    // second one by 200; one at 3300 starts beyond it.
    const std::vector<QRect> areas = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_TRUE(frameIsReachable(QRect(100, 100, 520, 300), areas));
    EXPECT_TRUE(frameIsReachable(QRect(3000, 500, 520, 300), areas));  // partly on the second screen
    EXPECT_FALSE(frameIsReachable(QRect(3300, 100, 520, 300), areas));  // right of both
    EXPECT_FALSE(frameIsReachable(QRect(100, -400, 520, 300), areas));  // title strip above the top
    // With no screens at all nothing is reachable, and the empty list must not cause a failure.
    EXPECT_FALSE(frameIsReachable(QRect(100, 100, 520, 300), {}));
}

// A form with a field, to see where the focus goes, and a height the test
// can change, to see the window follow.
class FieldForm final : public QWidget {
public:
    FieldForm() {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
        setFixedWidth(kSettingsFormWidth);
    }
    // Owned by the form as its Qt parent, so the pointer is good only as long as the form.
    QLineEdit* field;
};

class SettingsWindowTest : public ::testing::Test {
protected:
    // Ownership of each form passes to the caller, and the fixture keeps just a plain pointer to
    // the newest one. The function captures the fixture and must not be called after it is gone.
    SettingsWindowController::FormFactory factory() {
        return [this] {
            auto form = std::make_unique<FieldForm>();
            lastForm = form.get();
            ++formsBuilt;
            return form;
        };
    }

    // Counts only visible windows, so one that was closed but is still awaiting deletion does not
    // add to the number.
    [[nodiscard]] static int visibleWindowsTitled(const QString& title) {
        int count = 0;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            count += widget->isVisible() && widget->windowTitle() == title ? 1 : 0;
        }
        return count;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    testing::MemorySettingsStore store;
    int formsBuilt = 0;
    // Points into the window's form and dangles once that window is closed and deleted. Use it
    // only while the window is open.
    FieldForm* lastForm = nullptr;
};

// The typed text is the real evidence: a rebuilt form would have an empty field, even if the
// window had stayed the same.
TEST_F(SettingsWindowTest, ASecondShowKeepsTheOneWindowAndItsForm) {
    SettingsWindowController controller(store, factory());
    EXPECT_EQ(controller.window(), nullptr);

    controller.showSettingsWindow();
    QMainWindow* first = controller.window();
    ASSERT_NE(first, nullptr);
    lastForm->field->setText(QStringLiteral("typed"));
    controller.showSettingsWindow();
    settle();

    EXPECT_EQ(controller.window(), first);
    EXPECT_EQ(formsBuilt, 1);
    EXPECT_EQ(lastForm->field->text(), QStringLiteral("typed"));
    EXPECT_EQ(visibleWindowsTitled(QStringLiteral("Dawnlet")), 1);
}

TEST_F(SettingsWindowTest, TheWindowIsTitledFixedAndOnlyClosesAndMinimises) {
    SettingsWindowController controller(store, factory());
    controller.showSettingsWindow();
    settle();
    QMainWindow* window = controller.window();
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dawnlet"));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are how Qt expresses a window the user cannot resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->centralWidget()->width(), kSettingsFormWidth);
}

// A new window must not start with the cursor in its first field, but showing an open window again
// must not take the focus from a field the user is in.
TEST_F(SettingsWindowTest, OnlyANewWindowHasItsFocusReset) {
    SettingsWindowController controller(store, factory());
    controller.showSettingsWindow();
    settle();
    QMainWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    // QWidget::focusWidget() names the child that has, or would get, the focus within this window,
    // so the check works even if the window is not active.
    EXPECT_NE(window->focusWidget(), lastForm->field);

    lastForm->field->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(window->focusWidget(), lastForm->field);
    controller.showSettingsWindow();
    settle();
    EXPECT_EQ(window->focusWidget(), lastForm->field);
}

// Follows one full cycle: show, move, close, then show again. The position set by hand must come
// back through the store, while window and form are new.
TEST_F(SettingsWindowTest, ClosingDropsTheWindowAndReopeningBuildsANewOneAtTheSavedFrame) {
    SettingsWindowController controller(store, factory());
    QSignalSpy closed(&controller, &SettingsWindowController::windowClosed);
    controller.showSettingsWindow();
    settle();
    // Turns null on deletion, so the check after closing tells a destroyed window from one merely
    // hidden.
    QPointer<QMainWindow> first = controller.window();
    first->move(40, 50);
    settle();
    first->close();
    settle();

    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_TRUE(first.isNull());
    const auto saved = store.text(kSettingsFrameKey);
    ASSERT_TRUE(saved.has_value());
    const auto frame = parseSavedFrame(*saved);
    ASSERT_TRUE(frame.has_value()) << *saved;
    EXPECT_EQ(frame->topLeft(), QPoint(40, 50));

    controller.showSettingsWindow();
    settle();
    ASSERT_NE(controller.window(), nullptr);
    // The count of two shows that the second window got a form of its own, as the first form was
    // deleted with its window.
    EXPECT_EQ(formsBuilt, 2);
    EXPECT_EQ(controller.window()->pos(), QPoint(40, 50));
}

TEST_F(SettingsWindowTest, AFrameSavedOffScreenLeavesTheWindowCentred) {
    // The last: a width that reaches the screen although the window, as
    // wide as it really is, would not.
    for (const char* saved : {"90000 90000 520 61", "-999000 100 1000000 400"}) {
        // Set in every round before the window is shown, as closing the previous round's window
        // may have stored a new frame under the same key.
        store.setText(kSettingsFrameKey, saved);
        SettingsWindowController controller(store, factory());
        controller.showSettingsWindow();
        settle();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(area.contains(controller.window()->frameGeometry().center())) << saved;
        controller.window()->close();
        settle();
    }
}

// The form keeps its full height in every case; what changes is whether the window can show all of
// it. Case heights derive from the screen's usable area, so the test holds for any screen size.
TEST_F(SettingsWindowTest, AFormTallerThanTheScreenScrollsInsideTheWindow) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        int formHeight;
        bool scrolls;
    } cases[] = {
        {"short", 300, false},
        {"a little shorter than the screen", area.height() - 60, false},
        {"taller than the screen", area.height() + 300, true},
        {"three screens tall", 3 * area.height(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses a factory of its own to fix the form's height before the controller measures it.
        // This one does not raise formsBuilt.
        SettingsWindowController controller(store, [this, &c] {
            auto form = std::make_unique<FieldForm>();
            form->setFixedHeight(c.formHeight);
            lastForm = form.get();
            return form;
        });
        controller.showSettingsWindow();
        settle();
        QMainWindow* window = controller.window();
        auto* content = qobject_cast<QScrollArea*>(window->centralWidget());
        ASSERT_NE(content, nullptr);
        EXPECT_LE(window->frameGeometry().height(), area.height());
        EXPECT_TRUE(area.contains(window->frameGeometry()));
        EXPECT_EQ(lastForm->size(), QSize(kSettingsFormWidth, c.formHeight));
        QScrollBar* bar = content->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        // Without scrolling the area must match the form exactly, with no gap and no cut edge. The
        // remaining checks need a scroll bar and are skipped.
        if (!c.scrolls) {
            EXPECT_EQ(content->size(), lastForm->size());
            continue;
        }
        // Every part of the form can be scrolled to, and a field that takes
        // the focus down there is brought into view.
        EXPECT_EQ(bar->maximum(), c.formHeight - content->viewport()->height());
        // Added once the form is already visible, so it needs its own show(), and placed by hand
        // outside the layout with its lower edge 5 pixels above the form's end.
        auto* bottom = new QLineEdit(lastForm);
        bottom->move(10, c.formHeight - bottom->sizeHint().height() - 5);
        bottom->show();
        window->activateWindow();
        // A widget receives the focus only in an active window, and it is the focus that should
        // make the area scroll.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        bottom->setFocus();
        settle();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

TEST_F(SettingsWindowTest, AGrowingFormKeepsTheWindowsBottomOnScreen) {
    SettingsWindowController controller(store, factory());
    controller.showSettingsWindow();
    settle();
    QMainWindow* window = controller.window();
    const QRect area = window->screen()->availableGeometry();
    // Leaves 10 pixels between the window's lower edge and the end of the usable area.
    window->move(window->x(), area.y() + area.height() - window->frameGeometry().height() - 10);
    settle();

    // Growing by 200 with 10 to spare would put the lower edge 190 pixels too low, so the window
    // has to move up by exactly that much and end flush with the area.
    lastForm->setFixedHeight(lastForm->height() + 200);
    settle();
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(frame.y() + frame.height(), area.y() + area.height());
}

TEST_F(SettingsWindowTest, TheFirstTabOfAFreshWindowGoesIntoTheForm) {
    SettingsWindowController controller(store, factory());
    controller.showSettingsWindow();
    QMainWindow* window = controller.window();
    QApplication::setActiveWindow(window);
    settle();
    // Keys normally go to the widget with the focus. A fresh window may have none, and the key is
    // then sent to the window itself; either way the Tab must end in the form's field.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), lastForm->field);
}

}  // namespace
}  // namespace dawnlet
