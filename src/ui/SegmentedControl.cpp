/*
 * Draws a row of joined buttons and reports which one the user asks for, without changing the
 * choice itself. A click or an arrow key on a segment becomes segmentClicked; the highlight moves
 * once the owner answers with setCurrentIndex(), which checks the chosen segment, unchecks the
 * rest and moves the Tab stop. The control paints the track and dividers, and each segment paints
 * its own face, focus ring and title on top.
 */
#include "ui/SegmentedControl.h"

#include "ui/AccessibleMirrorButton.h"
#include "ui/ColorRoles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace {

const qreal trackRadius = 6.0;
const int trackInset = 2;

// Tints are the palette's text colour made translucent, so they darken a light theme and lighten a
// dark one.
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
        // The title is drawn centred, so the extra 24 and 10 leave 12 at each side and 5 above and
        // below.
        return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 10);
    }

signals:
    // An arrow key asks for the segment before (-1) or after (1) this one.
    void stepped(int step);

protected:
    // The base class would toggle a checkable button on a click. With this empty, clicked() is
    // still emitted but the checked state changes through setChecked() alone.
    void nextCheckState() override {}

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up;
        const bool forth = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
        // Other keys, such as Space to press the segment, keep the behaviour of the base class.
        if (!back && !forth) {
            QAbstractButton::keyPressEvent(event);
            return;
        }
        // The row reads the same way in a right-to-left layout.
        const int step = (forth ? 1 : -1) * (isRightToLeft() ? -1 : 1);
        // A right-to-left layout puts the first segment at the right, so there the Right key gives
        // 1 * -1 = -1, the segment before.
        emit stepped(step);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(trackInset, trackInset, -trackInset, -trackInset);
        if (isChecked()) {
            // Lightness runs from 0 to 255, so a window colour in the lower half counts as a dark
            // theme.
            const bool dark = palette().color(QPalette::Window).lightness() < 128;
            painter.setPen(QPen(blend(palette(), 0.14), 1.0));
            painter.setBrush(dark ? palette().color(QPalette::Button).lighter(140) : palette().color(QPalette::Base));
            // Half a pixel inwards, the one-pixel outline falls on whole pixels and stays inside
            // the face.
            painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), trackRadius - 1.5, trackRadius - 1.5);
        } else if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(blend(palette(), 0.08));
            painter.drawRoundedRect(face, trackRadius - 1.5, trackRadius - 1.5);
        }
        // The window attribute tells that focus last moved by the keyboard, so a mouse user sees
        // no ring.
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
        connect(segment, &QAbstractButton::clicked, this, [this, index] { emit segmentClicked(index); });
        connect(segment, &SegmentButton::stepped, this, [this](int step) {
            // The step counts from the chosen index, not from the segment that sent it. The ends
            // do not wrap: with three segments, 2 + 1 = 3 is dropped. With no choice yet, -1 + 1 =
            // 0 reaches the first segment, while -1 - 1 = -2 is dropped.
            const int next = m_currentIndex + step;
            if (next >= 0 && next < m_segments.size())
                emit segmentClicked(next);
        });
        layout->addWidget(segment, 1);
        m_segments.append(segment);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Emits nothing, so an owner may call it from its segmentClicked handler without a loop. An index
// outside the row leaves no segment checked and none reachable by Tab.
void SegmentedControl::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    // One Tab stop for the whole row, on the chosen segment; the arrows move
    // the choice, and the focus with it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    for (int i = 0; i < m_segments.size(); ++i) {
        m_segments[i]->setChecked(i == index);
        m_segments[i]->setFocusPolicy(i == index ? Qt::TabFocus : Qt::NoFocus);
    }
    // value() gives null for an index outside the row, which keeps the next line from reading past
    // the list.
    if (hadFocus && m_segments.value(index))
        m_segments[index]->setFocus(Qt::TabFocusReason);
    // The dividers belong to this widget and depend on the index, so the row must be repainted as
    // well as its segments.
    update();
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    // Null when index is outside the row.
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
        // With four segments and index 1 chosen, the dividers at 1 and 2 are left out and the one
        // at 3 is drawn.
        if (i == m_currentIndex || i - 1 == m_currentIndex)
            continue;
        const qreal x = m_segments[i]->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, height() * 0.28), QPointF(x, height() * 0.72));
    }
}

#include "SegmentedControl.moc"
