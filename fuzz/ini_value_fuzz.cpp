// A value in the settings file is edited by hand: whatever text follows '=',
// reading it must end without undefined behaviour; and any text or byte
// string, written as the store writes it, must read back as itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/store/ini_text.h"
#include "platform/store/ini_value.h"

namespace {

void expectReadBack(const QVariant& value) {
    const QByteArray entry = dawnlet::iniLine("k", value).entry;
    const QVariant read = dawnlet::iniValue(std::string_view(entry.constData() + 2, static_cast<std::size_t>(entry.size() - 2)));
    if (read != value || read.typeId() != value.typeId()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static_cast<void>(dawnlet::iniValue(input));
    const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
    expectReadBack(QVariant(bytes));
    expectReadBack(QVariant(QString::fromUtf8(bytes)));
    return 0;
}
