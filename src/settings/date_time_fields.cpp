#include "settings/date_time_fields.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalBlocker>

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

}  // namespace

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
    : QWidget(parent), editor_(new QDateTimeEdit(this)), format_(format), fill_(fill) {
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
    editor_->setFixedWidth(width + kEditorMargin);
    updateGeometry();
}

QSize FieldBox::sizeHint() const {
    return {editor_->width() + 2 * kSidePadding, kFieldHeight};
}

void FieldBox::display(const std::optional<QDateTime>& fixed) {
    const QDateTime value = fixed.value_or(QDateTime::currentDateTimeUtc());
    // An unchanged value is left alone, and with it the editing state.
    if (editor_->dateTime() != value) {
        const QSignalBlocker quiet(editor_);
        editor_->setDateTime(value);
    }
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
    connect(editor_, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& value) { emit timeEdited(timeOfDayIn(value)); });
}

void TimeField::setTime(TimeOfDay time) {
    display(fixedInstant(time));
}

TimeOfDay TimeField::time() const {
    return timeOfDayIn(editor_->dateTime());
}

DateField::DateField(QWidget* parent)
    : FieldBox(fullYearFormat(QLocale().dateFormat(QLocale::ShortFormat)), &fieldTint, parent) {
    connect(editor_, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& value) { emit dateEdited(calendarDateIn(value)); });
}

void DateField::setDate(CalendarDate date) {
    display(fixedInstant(date));
}

CalendarDate DateField::date() const {
    return calendarDateIn(editor_->dateTime());
}

}  // namespace dawnlet
