#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// One Frameloom window per user session. The first launch takes the program's
// name on the session bus and answers org.freedesktop.Application there; a
// later launch hands its files to it instead of starting a second queue that
// could write the same files.
class SessionInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static const QString serviceName;
    static const QString objectPath;

    enum class Role {
        // This launch owns the session's window (also when there is no session bus).
        first,
        // The window already open took the files; this launch has nothing to do.
        handedOver,
        // A window is open but did not answer; this launch must not start another.
        unanswered,
    };

    explicit SessionInstance(QObject* parent = nullptr);
    ~SessionInstance() override;

    // Takes the name on the session bus, or hands urls (none: just raise the
    // window) to the launch that holds it. Blocks for at most a few seconds.
    Role claim(const QList<QUrl>& urls);

signals:
    // A later launch asks the window to come to the front.
    void activationRequested();
    // A later launch (or the desktop) hands over these files and folders.
    void openRequested(const QList<QUrl>& urls);

public slots:
    // org.freedesktop.Application, as the desktop also calls it.
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameters, const QVariantMap& platformData);

private:
    bool m_isRegistered = false;
};
