#pragma once

#include "ui/ColorRoles.h"
#include "ui/Symbols.h"

#include <QWidget>

// A symbol shown at a fixed size, in a colour role; not interactive.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(Symbol symbol, int size, ColorRole role, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol m_symbol;
    ColorRole m_role;
};
