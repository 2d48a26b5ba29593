#include "platform/desktop/file_manager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dawnlet {
namespace {

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

bool openFolder(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qtPath(file.parent_path())));
}

}  // namespace

void DesktopFileRevealer::reveal(const std::filesystem::path& file) { static_cast<void>(revealInFileManager(file)); }

bool revealInFileManager(const std::filesystem::path& file) {
    std::error_code error;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A missing file can't be selected; its folder is the best we can show.
    if (!std::filesystem::exists(file, error) || !bus.isConnected() || QCoreApplication::instance() == nullptr) {
        return openFolder(file);
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(qtPath(file)).toString()} << QString();
    // Asynchronous: starting a file manager through bus activation can take
    // seconds, and the menu must not freeze meanwhile.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [file](QDBusPendingCallWatcher* self) {
        if (self->isError()) static_cast<void>(openFolder(file));
        self->deleteLater();
    });
    return true;
}

}  // namespace dawnlet
