#pragma once

#include <QWidget>

// What the window shows while the queue is empty: an invitation to drop
// files. It has no behaviour of its own; the whole window takes drops.
class DropZone : public QWidget {
    Q_OBJECT

public:
    explicit DropZone(QWidget* parent = nullptr);
};
