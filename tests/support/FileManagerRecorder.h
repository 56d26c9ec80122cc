#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

// One call as the file manager received it.
struct FileManagerCall {
    // "ShowItems" or "ShowFolders".
    QString method;
    QStringList uris;
    QString startupId;
};

// Stands in for the desktop's file manager (org.freedesktop.FileManager1) on
// the test's private session bus and records every call; when refusing, it
// answers each with an error.
class FileManagerRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Why a test must not stand in for the file manager on this bus (a file
    // manager of the user's own session is there, or can be started), or
    // an empty text.
    static QString whyBusIsUnfit();

    // Takes the file manager's name and object path on the session bus.
    bool start();
    // Gives them back and forgets the calls.
    void stop();

    QList<FileManagerCall> calls;
    bool refuses = false;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);

private:
    void record(const QString& method, const QStringList& uris, const QString& startupId);
};
