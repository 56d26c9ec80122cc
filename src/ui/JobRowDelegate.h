#pragma once

#include "ui/JobRowWidget.h"

#include <QAbstractItemDelegate>

#include <array>

class BurnInEngine;

// Gives each visible row of the job list its row of real controls (opened by
// the list as persistent editors), keeps it up to date from the model and
// sends its clicks to the engine. Only a chosen row has a background of its
// own; rows without controls are not drawn, so a change to a job off screen
// costs nothing to draw.
class JobRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit JobRowDelegate(BurnInEngine* engine, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The height of the tallest row without a folder line.
    int tallestRowHeight() const;

    // The width rows created from now on give their burn-in column.
    void setBurnInColumnWidth(int width);

private:
    int heightOf(JobRowWidget::Shape shape, bool withFolder) const;

    BurnInEngine* m_engine;
    int m_burnInColumnWidth = 0;
    // Each shape's height, without and with the folder line, measured once
    // on a sample row.
    mutable std::array<int, 6> m_heights{-1, -1, -1, -1, -1, -1};
};
