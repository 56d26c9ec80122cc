#pragma once

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>

// Keeps the session from suspending, and from idling to sleep, while it is
// active: through the desktop portal's Inhibit where there is one, else
// through login1's Inhibit on the system bus. Asking and releasing never wait
// for an answer; with neither service nothing happens and nothing is said.
class SleepInhibitor : public QObject {
    Q_OBJECT

public:
    // Names Frameloom and what it is doing, for the desktop to show.
    static const QString reason;

    explicit SleepInhibitor(QObject* parent = nullptr);
    // Lets the session sleep again.
    ~SleepInhibitor() override;

    void setActive(bool active);
    bool isActive() const { return m_isActive; }

private:
    void inhibitThroughPortal(quint64 request);
    void inhibitThroughLogin1(quint64 request);
    // An answer to this request still matters: it is the latest and wanted.
    bool isCurrent(quint64 request) const { return m_isActive && request == m_request; }
    void release();

    bool m_isActive = false;
    // Counts the requests, so that a late answer to an old one is let go.
    quint64 m_request = 0;
    // The portal's handle of the inhibition, closed to release it.
    QDBusObjectPath m_portalHandle;
    // login1's inhibition lasts as long as this descriptor is open.
    QDBusUnixFileDescriptor m_login1Lock;
};
