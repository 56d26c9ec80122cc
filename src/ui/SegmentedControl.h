#pragma once

#include <QWidget>

class QAbstractButton;

// A row of joined segments of which exactly one is shown as chosen. A click
// on a segment, or an arrow key, only reports it: the owner of the choice
// decides and then sets the current index, so the control always shows the
// owner's value. The row is one Tab stop, on its chosen segment.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const;

signals:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> m_segments;
    int m_currentIndex = -1;
};
