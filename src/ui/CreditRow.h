#pragma once

#include "ui/LinkRow.h"

// "by @tovarin |" and a link to the maker's site, in small secondary text.
class CreditRow : public LinkRow {
    Q_OBJECT

public:
    explicit CreditRow(const QString& text, QWidget* parent = nullptr);
};
