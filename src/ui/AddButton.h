#pragma once

#include <QPushButton>

class QAction;

// "Add…": a button whose menu holds the window's Add Files… and Add Folder…,
// so files can be chosen while the queue has rows, not only dropped.
class AddButton : public QPushButton {
    Q_OBJECT

public:
    AddButton(QAction* addFiles, QAction* addFolder, QWidget* parent = nullptr);
};
