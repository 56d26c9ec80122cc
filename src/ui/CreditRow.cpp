#include "ui/CreditRow.h"

#include "ui/PlainLinkText.h"
#include "ui/TextStyle.h"
#include "ui/WebLinks.h"

#include <QHBoxLayout>
#include <QLabel>

CreditRow::CreditRow(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    // The link takes its font and colour from the row.
    TextStyle::applyCaption(this, 11);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(text, this), 0, Qt::AlignVCenter);
    const QUrl site = WebLinks::makerSite();
    layout->addWidget(new PlainLinkText(WebLinks::title(site), site, this), 0, Qt::AlignVCenter);
}
