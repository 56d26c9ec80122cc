#pragma once

#include <QWidget>

class PlainButton;
class QLabel;

// The row above the job list, shown while some job is waiting: the headers of
// the tick and burn-in columns (while the advanced options are shown) and the
// "Advanced" toggle.
class JobListHeader : public QWidget {
    Q_OBJECT

public:
    explicit JobListHeader(QWidget* parent = nullptr);

    void setAdvancedOptionsShown(bool shown);
    // The burn-in column's current width; 0 hides its header.
    void setBurnInColumnWidth(int width);
    PlainButton* burnInHeader() const { return m_burnInHeader; }
    PlainButton* advancedToggle() const { return m_advancedToggle; }

signals:
    void advancedToggleClicked();
    void burnInHeaderClicked();

private:
    PlainButton* m_burnInHeader;
    PlainButton* m_advancedToggle;
    // Empty while the tick column is the only one, so it keeps its width.
    QLabel* m_includeHeader;
};
