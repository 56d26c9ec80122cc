#include "ui/CreditRow.h"

#include "ui/TextStyle.h"
#include "ui/WebLinks.h"

CreditRow::CreditRow(const QString& text, QWidget* parent)
    : LinkRow(text, WebLinks::makerSite(), parent)
{
    // The link takes its font and colour from the row.
    TextStyle::applyCaption(this, 11);
}
