/*
 * Writes executable shell scripts and the printf commands to put in them; a script that cannot be
 * written ends the test program through qFatal.
 */
#include "FakeTool.h"

#include <QFile>

QString writeFakeTool(const QString& folder, const QString& name, const QString& body)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("Cannot write the fake tool %s", qPrintable(path));
    file.write("#!/bin/sh\n" + body.toUtf8() + '\n');
    // Flushes the script to disk and lets go of it, as Linux refuses to execute a file still open
    // for writing.
    file.close();
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("Cannot make the fake tool %s executable", qPrintable(path));
    return path;
}

QString shellPrintf(const QByteArray& bytes)
{
    QString format;
    // Always three octal digits, so that a digit after the escape is not read as part of it: a
    // newline becomes \012. The cast keeps bytes from 128 up positive, 255 giving \377.
    for (const char byte : bytes)
        format += QStringLiteral("\\%1").arg(static_cast<unsigned char>(byte), 3, 8, QChar(u'0'));
    return QStringLiteral("printf '%1'").arg(format);
}
