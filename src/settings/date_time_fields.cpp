#include "settings/date_time_fields.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

#include "settings/form_style.h"

namespace dawnlet {
namespace {

constexpr int kFieldHeight = 22;
constexpr int kCornerRadius = 5;
// Room between the text and the tint's edges, and what the editor keeps
// around its text.
constexpr int kSidePadding = 1;
constexpr int kEditorMargin = 6;

bool fitsInt(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

QDateTime utcAt(QDate date, QTime time) {
    return QDateTime(date, time, Qt::UTC);
}

// A year of four digits keeps dates of every century apart; short locale
// formats often carry only two.
QString fullYearFormat(QString format) {
    if (!format.contains(QStringLiteral("yyyy"))) {
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    }
    return format;
}

// Schedules have no seconds and no zone; some locales' short formats show
// both.
QString timeOfDayFormat() {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return format.trimmed();
}

QString durationFormat() {
    return QStringLiteral("HH:mm");
}

// Whether a section holding `text` can take no further digit.
bool sectionFilled(QDateTimeEdit::Section section, const QString& text, bool twelveHour) {
    bool number = false;
    const int value = text.toInt(&number);
    if (!number) {
        return false;
    }
    int digits = 2;
    int largest = 59;
    switch (section) {
    case QDateTimeEdit::YearSection:
        digits = 4;
        largest = 9999;
        break;
    case QDateTimeEdit::MonthSection:
        largest = 12;
        break;
    case QDateTimeEdit::DaySection:
        largest = 31;
        break;
    case QDateTimeEdit::HourSection:
        largest = twelveHour ? 12 : 23;
        break;
    default:
        break;
    }
    return text.size() >= digits || value * 10 > largest;
}

// Keys that change the value, and so end the showing of a record's own text.
bool editsValue(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        return !event.text().isEmpty() && event.text().front().isPrint();
    }
}

std::int64_t clamped(std::int64_t value, std::int64_t low, std::int64_t high) {
    return std::clamp(value, low, high);
}

}  // namespace

// The editor inside a field; see FieldBox for what it adds.
class FieldEditor final : public QDateTimeEdit {
public:
    explicit FieldEditor(QWidget* parent) : QDateTimeEdit(parent) {
        lineEdit()->installEventFilter(this);
        // A wheel turned over the list scrolls it; a field that took the
        // focus from the wheel would catch the next notch and change the
        // schedule that happened to pass under the pointer.
        setFocusPolicy(Qt::StrongFocus);
    }

    // Shows `text` in place of the value's own until the user edits.
    void showInstead(const QString& text) {
        instead_ = text;
        refreshText();
    }
    void showValue() {
        if (instead_) {
            instead_.reset();
            refreshText();
        }
    }
    [[nodiscard]] const std::optional<QString>& shownInstead() const { return instead_; }

protected:
    [[nodiscard]] QString textFromDateTime(const QDateTime& value) const override {
        return instead_ ? *instead_ : QDateTimeEdit::textFromDateTime(value);
    }

    // A record the field cannot hold is left by its first step for the
    // nearest value the field can (100:00 down gives 23:00, not 22:00), so
    // that no step jumps past a value in between.
    void stepBy(int steps) override {
        if (instead_) {
            showValue();
            emit dateTimeChanged(dateTime());
            return;
        }
        QDateTimeEdit::stepBy(steps);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (chooseDayPeriod(*event)) {
            return;
        }
        if (editsValue(*event) && !isStepKey(*event)) {
            // The edit starts from the value the field holds, now shown.
            showValue();
        }
        const int section = currentSectionIndex();
        const bool digit = !event->text().isEmpty() && event->text().front().isDigit();
        QDateTimeEdit::keyPressEvent(event);
        if (digit && currentSectionIndex() == section && section + 1 < sectionCount() &&
            sectionFilled(currentSection(), sectionText(currentSection()), displayFormat().contains(QLatin1Char('a'), Qt::CaseInsensitive))) {
            setCurrentSectionIndex(section + 1);
            setSelectedSection(currentSection());
        }
    }

    void wheelEvent(QWheelEvent* event) override {
        // Unfocused, the wheel belongs to whatever scrolls around the field.
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QDateTimeEdit::wheelEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the line edit has placed its cursor, unless the press began
        // a selection of its own.
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            QTimer::singleShot(0, this, [this] {
                if (!lineEdit()->hasSelectedText()) {
                    setSelectedSection(currentSection());
                }
            });
        }
        return QDateTimeEdit::eventFilter(watched, event);
    }

private:
    static bool isStepKey(const QKeyEvent& event) {
        const int key = event.key();
        return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    }

    // "a" and "p" alone choose AM and PM, as in the platform's time fields;
    // Qt's own editor waits for the whole word and drops the letter on Tab.
    bool chooseDayPeriod(const QKeyEvent& event) {
        if (currentSection() != QDateTimeEdit::AmPmSection || event.text().size() != 1 ||
            (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            return false;
        }
        const QChar letter = event.text().front().toLower();
        if (letter != QLatin1Char('a') && letter != QLatin1Char('p')) {
            return false;
        }
        showValue();
        const QTime now = time();
        const bool afternoon = letter == QLatin1Char('p');
        if (afternoon != (now.hour() >= 12)) {
            setTime(now.addSecs(afternoon ? 12 * 3600 : -12 * 3600));
        }
        setSelectedSection(QDateTimeEdit::AmPmSection);
        return true;
    }

    // The text shown is made again from the value, which stays the same.
    void refreshText() {
        const QSignalBlocker quiet(this);
        setDateTime(dateTime());
    }

    std::optional<QString> instead_;
};

namespace {

FieldEditor& fieldEditor(QDateTimeEdit* editor) {
    return *static_cast<FieldEditor*>(editor);
}

}  // namespace

QString recordText(TimeOfDay time) {
    return QStringLiteral("%1:%2").arg(time.hour, 2, 10, QLatin1Char('0')).arg(time.minute, 2, 10, QLatin1Char('0'));
}

QString recordText(CalendarDate date, const QString& format) {
    QString text;
    for (qsizetype i = 0; i < format.size();) {
        const QChar letter = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == letter) {
            ++run;
        }
        const auto number = [&text, run](std::int64_t value, int width) {
            text += QStringLiteral("%1").arg(value, run > 1 ? width : 1, 10, QLatin1Char('0'));
        };
        if (letter == QLatin1Char('y')) {
            number(date.year, static_cast<int>(std::min<qsizetype>(run, 4)));
        } else if (letter == QLatin1Char('M')) {
            number(date.month, 2);
        } else if (letter == QLatin1Char('d')) {
            number(date.day, 2);
        } else if (letter != QLatin1Char('\'')) {
            text += QString(run, letter);
        }
        i += run;
    }
    return text;
}

std::optional<QDateTime> fixedInstant(TimeOfDay time) {
    if (!fitsInt(time.hour) || !fitsInt(time.minute)) {
        return std::nullopt;
    }
    const QTime clock(static_cast<int>(time.hour), static_cast<int>(time.minute));
    if (!clock.isValid()) {
        return std::nullopt;
    }
    return utcAt(QDate(2001, 1, 1), clock);
}

std::optional<QDateTime> fixedInstant(CalendarDate date) {
    if (!fitsInt(date.year) || !fitsInt(date.month) || !fitsInt(date.day)) {
        return std::nullopt;
    }
    const QDate day(static_cast<int>(date.year), static_cast<int>(date.month), static_cast<int>(date.day));
    if (!day.isValid()) {
        return std::nullopt;
    }
    return utcAt(day, QTime(12, 0));
}

TimeOfDay timeOfDayIn(const QDateTime& fixed) {
    const QTime time = fixed.toUTC().time();
    return {time.hour(), time.minute()};
}

CalendarDate calendarDateIn(const QDateTime& fixed) {
    const QDate date = fixed.toUTC().date();
    return {date.year(), date.month(), date.day()};
}

FieldBox::FieldBox(const QString& format, Fill fill, QWidget* parent)
    : QWidget(parent), editor_(new FieldEditor(this)), format_(format), fill_(fill) {
    editor_->setTimeSpec(Qt::UTC);
    editor_->setDisplayFormat(format_);
    editor_->setFrame(false);
    editor_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor_->setCalendarPopup(false);
    editor_->setAlignment(Qt::AlignCenter);
    // The tint behind shows through.
    QPalette clear = editor_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(clear);
    editor_->setAttribute(Qt::WA_TranslucentBackground);
    setFocusProxy(editor_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fitWidth();
}

QString FieldBox::shownInstead() const {
    return fieldEditor(editor_).shownInstead().value_or(QString());
}

void FieldBox::fitWidth() {
    // Every digit as wide as the widest one, and the longer day-period
    // marker, so the width holds for any value.
    const QFontMetrics metrics(editor_->font());
    QChar widest = QLatin1Char('0');
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest)) {
            widest = QLatin1Char(digit);
        }
    }
    int width = 0;
    const QLocale locale = editor_->locale();
    for (const QDateTime& sample : {utcAt(QDate(2000, 12, 28), QTime(1, 0)), utcAt(QDate(2000, 9, 30), QTime(13, 0))}) {
        QString text = locale.toString(sample, format_);
        for (QChar& c : text) {
            if (c.isDigit()) {
                c = widest;
            }
        }
        width = std::max(width, metrics.horizontalAdvance(text));
    }
    // A record the format cannot hold ("100:00") is shown whole.
    width = std::max(width, metrics.horizontalAdvance(shownInstead()));
    if (editor_->width() == width + kEditorMargin && editor_->minimumWidth() == editor_->maximumWidth()) {
        return;
    }
    editor_->setFixedWidth(width + kEditorMargin);
    updateGeometry();
}

QSize FieldBox::sizeHint() const {
    return {editor_->width() + 2 * kSidePadding, kFieldHeight};
}

void FieldBox::display(const std::optional<QDateTime>& fixed, const QDateTime& nearest, const QString& text) {
    FieldEditor& editor = fieldEditor(editor_);
    const QDateTime& value = fixed ? *fixed : nearest;
    const std::optional<QString> instead = fixed ? std::nullopt : std::optional<QString>(text);
    // An unchanged value is left alone, and with it the editing state.
    if (editor.dateTime() == value && editor.shownInstead() == instead) {
        return;
    }
    const QSignalBlocker quiet(editor_);
    editor.setDateTime(value);
    if (instead) {
        editor.showInstead(*instead);
    } else {
        editor.showValue();
    }
    fitWidth();
}

void FieldBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_(palette()));
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void FieldBox::resizeEvent(QResizeEvent*) {
    const int editorHeight = std::min(editor_->sizeHint().height(), height());
    // One pixel low, which centres digits (they have no descenders).
    editor_->setGeometry(kSidePadding, (height() - editorHeight) / 2 + 1, editor_->width(), editorHeight);
}

void FieldBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange) {
        fitWidth();
    }
    QWidget::changeEvent(event);
}

TimeField::TimeField(bool isDuration, Fill fill, QWidget* parent)
    : FieldBox(isDuration ? durationFormat() : timeOfDayFormat(), fill, parent) {
    editor_->setDate(QDate(2001, 1, 1));
    time_ = timeOfDayIn(editor_->dateTime());
    connect(editor_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        time_ = timeOfDayIn(value);
        emit timeEdited(time_);
    });
}

void TimeField::setTime(TimeOfDay time) {
    time_ = time;
    const TimeOfDay nearest{clamped(time.hour, 0, 23), clamped(time.minute, 0, 59)};
    display(fixedInstant(time), *fixedInstant(nearest), recordText(time));
}

DateField::DateField(QWidget* parent)
    : FieldBox(fullYearFormat(QLocale().dateFormat(QLocale::ShortFormat)), &fieldTint, parent) {
    date_ = calendarDateIn(editor_->dateTime());
    connect(editor_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        date_ = calendarDateIn(value);
        emit dateEdited(date_);
    });
}

void DateField::setDate(CalendarDate date) {
    date_ = date;
    const std::int64_t year = clamped(date.year, 1, 9999);
    const std::int64_t month = clamped(date.month, 1, 12);
    const int days = QDate(static_cast<int>(year), static_cast<int>(month), 1).daysInMonth();
    const CalendarDate nearest{year, month, clamped(date.day, 1, days)};
    display(fixedInstant(date), *fixedInstant(nearest), recordText(date, editor_->displayFormat()));
}

}  // namespace dawnlet
