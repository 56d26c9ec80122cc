#pragma once

#include <QDialog>

// "About Frameloom": name, version, the FFmpeg licence notice and credits.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // "Version 1.0".
    static QString versionText();
};
