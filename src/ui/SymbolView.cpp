/*
 * Paints one symbol across a fixed square, taking its colour from the current palette at each
 * repaint.
 */
#include "ui/SymbolView.h"

#include <QPainter>

SymbolView::SymbolView(Symbol symbol, int size, ColorRole role, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_role(role)
{
    setFixedSize(size, size);
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbols::paint(painter, m_symbol, rect(), ColorRoles::color(m_role, palette()));
}
