/*
 * Asks the file manager over the session bus to show a folder and falls back to the default
 * handler when there is no bus or the call ends in an error. The bus reply arrives after reveal
 * has returned, so the fallback runs from the reply's handler. Only the fallback looks for an
 * existing parent; the file manager gets the folder as given.
 */
#include "platform/FolderRevealer.h"

#include "platform/FolderOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>

namespace {

void openWithDefaultHandler(const QUrl& folder, const std::function<void()>& nothingOpened)
{
    FolderOpener::open(FolderRevealer::nearestExistingFolder(folder), nothingOpened);
}

} // namespace

namespace FolderRevealer {

void reveal(const QUrl& folder, const std::function<void()>& nothingOpened)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openWithDefaultHandler(folder, nothingOpened);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{folder.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The handler outlives this call, so it holds copies of folder and nothingOpened. The watcher
    // has no parent and deletes itself once it has been answered.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder, nothingOpened](QDBusPendingCallWatcher* finished) {
        if (finished->isError())
            openWithDefaultHandler(folder, nothingOpened);
        finished->deleteLater();
    });
}

QUrl nearestExistingFolder(const QUrl& folder)
{
    QString path = QDir::cleanPath(folder.toLocalFile());
    // With only /a present, /a/b/c is shortened to /a/b and then to /a.
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this check the loop could not end there.
        if (parent == path)
            break;
        path = parent;
    }
    return QUrl::fromLocalFile(path);
}

} // namespace FolderRevealer
