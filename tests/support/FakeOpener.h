#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for xdg-open while it lives: an xdg-open first on PATH that
// notes each path it is asked to open and ends with a chosen exit status.
class FakeOpener {
public:
    FakeOpener();
    ~FakeOpener();

    // 0 opens; xdg-open's own 3 means no method was available.
    void setExitCode(int code);
    // Leaves no xdg-open on PATH at all.
    void remove();
    QStringList openedPaths() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};
