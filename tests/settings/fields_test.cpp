/*
 * Tests the date and time fields together with the conversions between plain calendar records and
 * instants that editing relies on. Values go in through the setters, are changed by simulated keys
 * or steps on the inner editor, and come back through the getters and the edited signals. Zone and
 * locale belong to the whole process, so tests change them for a limited stretch and put them back
 * or set the C locale. Several tests run ten hours west of UTC, where a stray zone conversion
 * would show as a shifted time or day.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "settings/date_time_fields.h"
#include "settings/form_style.h"

namespace dawnlet {
namespace {

// The process's zone for one test, restored afterwards.
class ProcessZone {
public:
    // An unset TZ and an empty one both read as an empty array, so had_ keeps them apart for the
    // destructor. Both members are filled before the body overwrites TZ, and tzset makes the C
    // library take up the new value.
    explicit ProcessZone(const char* zone) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ProcessZone() {
        if (had_) {
            qputenv("TZ", saved_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore TZ a second time, possibly in the middle of another test.
    ProcessZone(const ProcessZone&) = delete;
    ProcessZone& operator=(const ProcessZone&) = delete;

private:
    QByteArray saved_;
    bool had_;
};

TEST(FixedCalendar, RecordsRoundTripAndImpossibleOnesNameNoInstant) {
    // A leap day and both ends of the supported years, 1 and 9999, must come back unchanged.
    for (const CalendarDate date : {CalendarDate{2024, 2, 29}, CalendarDate{1, 1, 1}, CalendarDate{9999, 12, 31}}) {
        const auto instant = fixedInstant(date);
        ASSERT_TRUE(instant.has_value());
        EXPECT_EQ(calendarDateIn(*instant), date);
    }
    EXPECT_FALSE(fixedInstant(CalendarDate{2023, 2, 29}).has_value());
    EXPECT_FALSE(fixedInstant(TimeOfDay{25, 0}).has_value());
    EXPECT_FALSE(fixedInstant(TimeOfDay{8, 60}).has_value());
    EXPECT_EQ(timeOfDayIn(*fixedInstant(TimeOfDay{23, 30})), (TimeOfDay{23, 30}));
}

TEST(TimeField, AUserTenHoursWestOfUtcEditsWithoutAnyShift) {
    const ProcessZone honolulu("Pacific/Honolulu");
    TimeField field(false, &fieldTint);
    field.setTime({23, 30});
    EXPECT_EQ(field.time(), (TimeOfDay{23, 30}));
    EXPECT_EQ(field.editor()->time(), QTime(23, 30));

    QSignalSpy edits(&field, &TimeField::timeEdited);
    field.editor()->setFocus();
    field.editor()->setCurrentSection(QDateTimeEdit::MinuteSection);
    QTest::keyClick(field.editor(), Qt::Key_Up);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<TimeOfDay>(), (TimeOfDay{23, 31}));
}

TEST(TimeField, ShowingAValueSendsNothingAndADurationReadsOnTheTwentyFourHourClock) {
    // A widget takes the default locale when it is built and keeps it, so the default can return
    // to C before the fields are used.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TimeField duration(true, &listBackground);
    TimeField timeOfDay(false, &fieldTint);
    QLocale::setDefault(QLocale::c());
    QSignalSpy edits(&duration, &TimeField::timeEdited);
    duration.setTime({8, 0});
    timeOfDay.setTime({20, 0});
    EXPECT_EQ(duration.editor()->text(), QStringLiteral("08:00"));
    EXPECT_TRUE(timeOfDay.editor()->text().contains(QStringLiteral("PM"))) << timeOfDay.editor()->text().toStdString();
    EXPECT_EQ(edits.size(), 0);
    // Digits of any value fit the width the field was given.
    const int width = duration.sizeHint().width();
    duration.setTime({11, 11});
    EXPECT_EQ(duration.sizeHint().width(), width);
}

TEST(TimeField, InATwelveHourLocaleAAndPAloneChooseTheDayPeriod) {
    // The hour moves by twelve only when the period changes: 18:11 with "a" becomes 6:11, while
    // 18:11 with "p" stays. Twelve is the edge: 0:05 becomes 12:05, and 12:00 becomes 0:00.
    const struct {
        TimeOfDay shown;
        const char* typed;
        TimeOfDay after;
        const char* text;
    } cases[] = {
        {{18, 11}, "a", {6, 11}, "6:11 AM"},  {{6, 11}, "p", {18, 11}, "6:11 PM"},
        {{6, 11}, "P", {18, 11}, "6:11 PM"},  {{0, 5}, "p", {12, 5}, "12:05 PM"},
        {{18, 11}, "p", {18, 11}, "6:11 PM"}, {{12, 0}, "a", {0, 0}, "12:00 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TimeField field(false, &fieldTint);
        QLocale::setDefault(QLocale::c());
        field.setTime(c.shown);
        field.show();
        QApplication::setActiveWindow(&field);
        field.editor()->setFocus();
        field.editor()->setCurrentSection(QDateTimeEdit::AmPmSection);
        QTest::keyClicks(field.editor(), QString::fromUtf8(c.typed));
        EXPECT_EQ(field.time(), c.after);
        EXPECT_EQ(field.editor()->text(), QString::fromUtf8(c.text));
        // Leaving the field keeps the choice.
        QTest::keyClick(field.editor(), Qt::Key_Tab);
        EXPECT_EQ(field.time(), c.after);
        EXPECT_EQ(field.editor()->text(), QString::fromUtf8(c.text));
    }
}

TEST(DateField, TheLeapDayGoesToTheEditorAndBack) {
    const ProcessZone honolulu("Pacific/Honolulu");
    DateField field;
    QSignalSpy edits(&field, &DateField::dateEdited);
    field.setDate({2024, 2, 29});
    EXPECT_EQ(field.date(), (CalendarDate{2024, 2, 29}));
    EXPECT_EQ(edits.size(), 0);
    field.editor()->setCurrentSection(QDateTimeEdit::DaySection);
    // A step made through the editor counts as an edit and is signalled, unlike setDate above.
    field.editor()->stepBy(-1);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<CalendarDate>(), (CalendarDate{2024, 2, 28}));
}

}  // namespace
}  // namespace dawnlet
