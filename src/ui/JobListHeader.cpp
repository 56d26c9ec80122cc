/*
 * Lays out the column headers and the toggle in one row and passes their clicks on as signals. It
 * does not decide whether the advanced options are shown: the owner reports that through
 * setAdvancedOptionsShown(), which changes only the chevron, and setBurnInColumnWidth(), which
 * changes only the column headers. A caller that switches the options therefore needs both.
 */
#include "ui/JobListHeader.h"

#include "ui/ColorRoles.h"
#include "ui/ContentView.h"
#include "ui/Fonts.h"
#include "ui/PlainButton.h"

#include <QHBoxLayout>
#include <QLabel>

JobListHeader::JobListHeader(QWidget* parent)
    : QWidget(parent)
    , m_burnInHeader(new PlainButton(QStringLiteral("Burn-in"), this))
    , m_advancedToggle(new PlainButton(QStringLiteral("Advanced"), this))
    , m_includeHeader(new QLabel(this))
{
    m_burnInHeader->setObjectName(QStringLiteral("burnInHeader"));
    m_burnInHeader->setFont(Fonts::system(9, QFont::Medium));
    m_burnInHeader->setSymbol(Symbol::questionMarkCircle);
    m_burnInHeader->setSpacing(3);
    m_burnInHeader->setColorRole(ColorRole::accent);
    m_burnInHeader->setContentAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_burnInHeader->setAccessibleDescription(QStringLiteral("What the burn-in column does"));
    // Starts as a width of 0 would leave it: this header hidden and the tick column's text empty,
    // until setBurnInColumnWidth() gets a positive width.
    m_burnInHeader->hide();

    m_advancedToggle->setObjectName(QStringLiteral("advancedToggle"));
    m_advancedToggle->setFont(Fonts::system(10));
    m_advancedToggle->setSymbol(Symbol::chevronDown);
    m_advancedToggle->setSpacing(4);
    m_advancedToggle->setPadding(QMargins(2, 3, 2, 3));
    m_advancedToggle->setColorRole(ColorRole::secondary);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 2);
    layout->setSpacing(8);
    // A widget, not a spacing: the layout puts its spacing only between widgets.
    // With the burn-in column beside it, the tick column has its header too.
    m_includeHeader->setObjectName(QStringLiteral("includeHeader"));
    m_includeHeader->setFont(Fonts::system(9, QFont::Medium));
    m_includeHeader->setAlignment(Qt::AlignCenter);
    ColorRoles::tintText(m_includeHeader, ColorRole::secondary);
    m_includeHeader->setToolTip(QStringLiteral("Ticked files go in the next run"));
    // The width is fixed whether or not there is text, so the burn-in header beside it does not
    // shift when "Run" appears.
    m_includeHeader->setFixedWidth(ContentView::includeColumnWidth);
    m_includeHeader->setText(QString());
    layout->addWidget(m_includeHeader, 0, Qt::AlignVCenter);
    layout->addWidget(m_burnInHeader, 0, Qt::AlignVCenter);
    // Takes the free space, so the toggle stays at the right edge with the burn-in header shown or
    // hidden.
    layout->addStretch(1);
    layout->addWidget(m_advancedToggle, 0, Qt::AlignVCenter);

    // A click leaves the chevron as it is; it turns only when the owner answers with
    // setAdvancedOptionsShown().
    connect(m_advancedToggle, &QAbstractButton::clicked, this, &JobListHeader::advancedToggleClicked);
    connect(m_burnInHeader, &QAbstractButton::clicked, this, &JobListHeader::burnInHeaderClicked);
}

void JobListHeader::setAdvancedOptionsShown(bool shown)
{
    // The chevron shows what a click will do: up to fold the options away, down to open them.
    m_advancedToggle->setSymbol(shown ? Symbol::chevronUp : Symbol::chevronDown);
}

void JobListHeader::setBurnInColumnWidth(int width)
{
    m_burnInHeader->setFixedWidth(width);
    // Both headers hang on the same test, so they come and go together: a width of 120 shows the
    // burn-in header and "Run", a width of 0 hides the one and empties the other.
    m_burnInHeader->setVisible(width > 0);
    m_includeHeader->setText(width > 0 ? QStringLiteral("Run") : QString());
}
