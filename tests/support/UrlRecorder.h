#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's default handler of a URL scheme: install it with
// QDesktopServices::setUrlHandler(scheme, &recorder, "open").
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};
