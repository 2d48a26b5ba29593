/*
 * Turns the last reminded wake-up into text and back, and keeps that text either under a key of a
 * SettingsStore or in a small file of its own. Both routes share instantOf and textOf, so they
 * agree on one form. ReminderFile::record calls read first and stops at its failure, so that a
 * file that could not be read stays as it is.
 */
#include "platform/store/reminder_record.h"

#include <QDateTime>
#include <QString>

#include "files/whole_file.h"
#include "platform/readers/reminder_text.h"

namespace dawnlet {
namespace {

[[nodiscard]] std::optional<Instant> instantOf(std::string_view text) {
    const QDateTime time = QDateTime::fromString(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), Qt::ISODateWithMs);
    // Without an offset Qt would take the text as local time, which changes
    // with the zone; only what names its instant counts.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime) return std::nullopt;
    return Instant{std::chrono::milliseconds{time.toMSecsSinceEpoch()}};
}

// The floor goes to the earlier millisecond, before 1970 too: 06:00:00.1239 is kept as
// 06:00:00.123. Without toUTC Qt would print local time with no offset, which instantOf refuses.
[[nodiscard]] std::string textOf(Instant wakeUp) {
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(wakeUp).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

std::optional<Instant> remindedWakeUp(const SettingsStore& state) {
    const std::optional<std::string> text = state.text(kRemindedWakeUpKey);
    if (!text) return std::nullopt;
    return instantOf(*text);
}

void recordRemindedWakeUp(SettingsStore& state, Instant wakeUp) {
    state.setText(kRemindedWakeUpKey, textOf(wakeUp));
}

ReminderReading ReminderFile::read() const {
    // One byte past the cap tells a file that is too long from one that fits.
    const OwnFileContent content = readOwnFile(file_, LinkPolicy::refuse, kReminderTextCap + 1);
    if (!content.failure.empty()) return {.wakeUp = std::nullopt, .failure = content.failure};
    // A missing file is no failure, so record goes on to create it.
    if (!content.bytes) return {};
    if (content.bytes->size() > kReminderTextCap) {
        return {.wakeUp = std::nullopt,
                .failure = file_.string() + ": more than " + std::to_string(kReminderTextCap) + " bytes, no state file of ours"};
    }
    const std::optional<std::string_view> text = remindedWakeUpText(*content.bytes);
    // Text that names no instant is no failure either; record then writes over it.
    return {.wakeUp = text ? instantOf(*text) : std::nullopt, .failure = {}};
}

std::optional<std::string> ReminderFile::record(Instant wakeUp) const {
    if (ReminderReading reading = read(); !reading.failure.empty()) return std::move(reading.failure);
    const std::string text = "[General]\n" + std::string(kRemindedWakeUpKey) + "=" + textOf(wakeUp) + "\n";
    return replaceFileWhole(file_, text, LinkPolicy::refuse);
}

}  // namespace dawnlet
