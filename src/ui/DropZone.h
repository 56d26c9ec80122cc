#pragma once

#include <QWidget>

class QPushButton;

// What the window shows while the queue is empty: an invitation to drop
// files, and buttons that choose them instead. The whole window takes drops;
// the owner opens the choosers.
class DropZone : public QWidget {
    Q_OBJECT

public:
    explicit DropZone(QWidget* parent = nullptr);

    QPushButton* addFilesButton() const { return m_addFiles; }
    QPushButton* addFolderButton() const { return m_addFolder; }

signals:
    void addFilesClicked();
    void addFolderClicked();

private:
    QPushButton* m_addFiles;
    QPushButton* m_addFolder;
};
