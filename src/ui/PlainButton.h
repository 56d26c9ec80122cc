#pragma once

#include "ui/ColorRoles.h"
#include "ui/Symbols.h"

#include <QAbstractButton>
#include <QMargins>

#include <optional>

// A button drawn without border or background: its text, then an optional
// symbol, in one colour role. Pressed, it dims; focused from the keyboard, it
// shows a ring.
class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainButton(const QString& text = QString(), QWidget* parent = nullptr);

    void setSymbol(std::optional<Symbol> symbol);
    std::optional<Symbol> symbol() const { return m_symbol; }
    // The symbol's side; by default it follows the font.
    void setSymbolSize(int size);
    void setSpacing(int spacing);
    void setPadding(const QMargins& padding);
    void setColorRole(ColorRole role);
    // Where the label sits when the button is wider than it.
    void setContentAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int symbolSide() const;
    QSize labelSize() const;

    std::optional<Symbol> m_symbol;
    int m_symbolSize = 0;
    int m_spacing = 0;
    QMargins m_padding;
    ColorRole m_role = ColorRole::secondary;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
