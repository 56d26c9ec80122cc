/*
 * Draws a rounded track with one button for each title and reports clicks by index. Control goes
 * one way round: a click emits segmentClicked(), the owner answers with setCurrentIndex(), and
 * only that call checks and unchecks the segments. The control paints the track and the dividers
 * first, and the segments, as its children, paint their faces and titles over them.
 */
#include "ui/SegmentedControl.h"

#include "ui/AccessibleMirrorButton.h"
#include "ui/ColorRoles.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace {

const qreal trackRadius = 6.0;
const int trackInset = 2;

// The palette's text colour, made mostly transparent by a low alpha, gives a tint that shows on
// light and dark windows alike.
QColor blend(const QPalette& palette, qreal textAlpha)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(float(textAlpha));
    return color;
}

} // namespace

// One segment: checked while it is the chosen one, never by its own click.
class SegmentButton : public QAbstractButton {
    Q_OBJECT

public:
    SegmentButton(const QString& title, QWidget* parent)
        : QAbstractButton(parent)
    {
        AccessibleMirrorButton::install();
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // This leaves 12 at each side of the title, and 5 above and below it.
        return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 10);
    }

protected:
    // QAbstractButton calls this on a click to toggle a checkable button; left empty, it keeps the
    // checked state for setCurrentIndex() to change.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(trackInset, trackInset, -trackInset, -trackInset);
        if (isChecked()) {
            // Lightness runs from 0 to 255, so a window colour below the middle counts as dark,
            // and the chosen face is then a lightened button colour.
            const bool dark = palette().color(QPalette::Window).lightness() < 128;
            painter.setPen(QPen(blend(palette(), 0.14), 1.0));
            painter.setBrush(dark ? palette().color(QPalette::Button).lighter(140) : palette().color(QPalette::Base));
            // Moving in by half the pen's width keeps the whole outline inside the face.
            painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), trackRadius - 1.5, trackRadius - 1.5);
        } else if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(blend(palette(), 0.08));
            painter.drawRoundedRect(face, trackRadius - 1.5, trackRadius - 1.5);
        }
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            painter.setPen(QPen(ColorRoles::textColor(ColorRole::accent, palette()), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(face, trackRadius - 1.5, trackRadius - 1.5);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < titles.size(); ++index) {
        auto* segment = new SegmentButton(titles[index], this);
        // The index is captured by value, so each segment goes on reporting its own position.
        connect(segment, &QAbstractButton::clicked, this, [this, index] { emit segmentClicked(index); });
        layout->addWidget(segment, 1);
        m_segments.append(segment);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::setCurrentIndex(int index)
{
    // The index starts at -1, so no segment is checked before the first call with another value.
    // An index outside the row unchecks them all.
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
    // The control itself must repaint too, as the dividers it draws depend on the current index.
    update();
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    // An index out of range gives a null pointer.
    return m_segments.value(index);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blend(palette(), 0.07));
    painter.drawRoundedRect(QRectF(rect()), trackRadius, trackRadius);

    // Dividers only between two segments that are not chosen.
    painter.setPen(QPen(blend(palette(), 0.18), 1.0));
    for (int i = 1; i < m_segments.size(); ++i) {
        // Divider i stands between segments i - 1 and i: with four segments and segment 1 chosen,
        // dividers 1 and 2 are left out and only 3 is drawn.
        if (i == m_currentIndex || i - 1 == m_currentIndex)
            continue;
        const qreal x = m_segments[i]->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, height() * 0.28), QPointF(x, height() * 0.72));
    }
}

#include "SegmentedControl.moc"
