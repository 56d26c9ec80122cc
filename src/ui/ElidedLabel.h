#pragma once

#include "ui/ColorRoles.h"

#include <QWidget>

// One line of text that, when it does not fit, is shortened with an ellipsis
// (in the middle by default, so a name or path keeps its beginning and end).
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    ColorRole colorRole() const { return m_role; }
    void setColorRole(ColorRole role);
    void setElideMode(Qt::TextElideMode mode);
    // The text as it is drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;

    QString m_text;
    ColorRole m_role = ColorRole::primary;
    Qt::TextElideMode m_elideMode = Qt::ElideMiddle;
};
