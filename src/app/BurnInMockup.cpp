/*
 * Paints the frame's background and places two children over it by hand: the column of overlay
 * lines and the hint. Painting, sizes and positions all start from frame(), so they stay in step.
 * On a resize applySizes runs before placeChildren, because the positions depend on the children's
 * new size hints. A hover changes only a line's text, so it needs placeChildren alone.
 */
#include "app/BurnInMockup.h"

#include "app/HoverableMockupLine.h"
#include "app/MockupLayout.h"
#include "app/PulsingHint.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int preferredWidth = 372;

} // namespace

BurnInMockup::BurnInMockup(QWidget* parent)
    : QWidget(parent)
    , m_column(new QWidget(this))
    , m_columnLayout(new QVBoxLayout(m_column))
    , m_hint(new PulsingHint(MockupLayout::hintSize(preferredWidth), this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    for (const MockupLine& line : MockupLayout::lines(preferredWidth)) {
        auto* lineView = new HoverableMockupLine(line, m_column);
        m_columnLayout->addWidget(lineView, 0, Qt::AlignRight);
        // Kept in the order of MockupLayout::lines, since applySizes pairs the two by index.
        m_lines.append(lineView);
        // Its text changes length; the column keeps its right edge.
        connect(lineView, &HoverableMockupLine::hoveringChanged, this, &BurnInMockup::placeChildren);
    }

    auto* shadow = new QGraphicsDropShadowEffect(m_column);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(3);
    m_column->setGraphicsEffect(shadow);

    // Only sizes are set here; placing waits for the resize event that Qt delivers before the
    // widget is first shown.
    applySizes();
}

int BurnInMockup::heightForWidth(int width) const
{
    return int(std::lround(MockupLayout::height(width)));
}

QSize BurnInMockup::sizeHint() const
{
    return QSize(preferredWidth, heightForWidth(preferredWidth));
}

void BurnInMockup::resizeEvent(QResizeEvent*)
{
    applySizes();
    placeChildren();
}

void BurnInMockup::paintEvent(QPaintEvent*)
{
    const QRectF area = frame();
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.35f, 0.35f, 0.35f));
    gradient.setColorAt(1, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    QPainterPath background;
    background.addRoundedRect(area, 6, 6);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(background, gradient);
}

QRectF BurnInMockup::frame() const
{
    // The tighter side decides: a 400x180 widget allows 180 * 16 / 9 = 320, so the frame is 320
    // wide with 40 free on either side.
    const qreal w = std::min<qreal>(width(), height() * 16.0 / 9.0);
    const qreal h = MockupLayout::height(w);
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void BurnInMockup::applySizes()
{
    const qreal w = frame().width();
    const QList<MockupLine> table = MockupLayout::lines(w);
    // Relies on the table having at least as many lines at this width as at preferredWidth.
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        m_lines[i]->setSize(table[i].size);
    m_columnLayout->setSpacing(int(std::lround(MockupLayout::lineSpacing(w))));
    m_hint->setSize(MockupLayout::hintSize(w));
}

void BurnInMockup::placeChildren()
{
    const QRectF area = frame();
    const qreal w = area.width();
    const qreal inset = MockupLayout::lineInset(w);

    // Applies pending layout changes now, so that the size hint below fits the current text and
    // sizes.
    m_columnLayout->activate();
    const QSize column = m_column->sizeHint();
    // Measured back from the right edge, so longer text grows to the left: with the edge at 360, a
    // width of 100 starts at 260 and a width of 140 at 220.
    m_column->setGeometry(int(std::lround(area.right() - inset)) - column.width(),
                          int(std::lround(area.top() + inset)), column.width(), column.height());

    const QSize hint = m_hint->sizeHint();
    m_hint->setGeometry(int(std::lround(area.center().x() - hint.width() / 2.0)),
                        int(std::lround(area.bottom() - MockupLayout::hintBottomSpace(w))) - hint.height(),
                        hint.width(), hint.height());
}
