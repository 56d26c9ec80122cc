#include "platform/FolderRevealer.h"

#include "platform/FolderOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>

namespace {

void openWithDefaultHandler(const QUrl& url, const std::function<void()>& nothingOpened)
{
    FolderOpener::open(FolderRevealer::nearestExistingFolder(url), nothingOpened);
}

// The token of the launch, where the desktop left one in the environment
// (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11): with it the
// file manager's window may come to the front. Qt 6.4 has no public call
// that asks for a fresh one.
QString startupId()
{
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QString id = qEnvironmentVariable(name);
        if (!id.isEmpty())
            return id;
    }
    return QString();
}

void askFileManager(const QString& method, const QUrl& url, const std::function<void()>& nothingOpened)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openWithDefaultHandler(url, nothingOpened);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{url.toString(QUrl::FullyEncoded)} << startupId();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [url, nothingOpened](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             openWithDefaultHandler(url, nothingOpened);
                         finished->deleteLater();
                     });
}

} // namespace

namespace FolderRevealer {

void showFile(const QUrl& file, const std::function<void()>& nothingOpened)
{
    // ShowItems opens the folder that holds each item and selects the item.
    askFileManager(QStringLiteral("ShowItems"), file, nothingOpened);
}

void showFolder(const QUrl& folder, const std::function<void()>& nothingOpened)
{
    askFileManager(QStringLiteral("ShowFolders"), folder, nothingOpened);
}

QUrl nearestExistingFolder(const QUrl& url)
{
    QString path = QDir::cleanPath(url.toLocalFile());
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return QUrl::fromLocalFile(path);
}

} // namespace FolderRevealer
