/*
 * Builds a fixed-size About dialog: a centred column of icon, name with version, FFmpeg licence
 * notice and credit, above a divider and a button bar. Each helper in the unnamed namespace
 * returns one block parented to the dialog, so Qt's parent ownership frees it. The constructor
 * stacks the blocks and measures the finished layout last.
 */
#include "app/AboutDialog.h"

#include "app/AppIcon.h"
#include "app/DialogParts.h"
#include "app/FFmpegLicence.h"
#include "media/FFmpegVersion.h"
#include "app/VersionInfo.h"
#include "ui/CreditRow.h"
#include "ui/Fonts.h"
#include "ui/LinkRow.h"
#include "ui/TextStyle.h"
#include "ui/WebLinks.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int aboutWidth = 320;

QLabel* iconView(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(AppIcon::icon().pixmap(64, 64));
    // QIcon may return a pixmap smaller than asked for, so the label's own size is what holds the
    // 64 by 64 space.
    label->setFixedSize(64, 64);
    return label;
}

QWidget* nameAndVersion(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Frameloom"), block);
    name->setFont(Fonts::system(18, QFont::Bold));
    auto* version = new QLabel(AboutDialog::versionText(), block);
    TextStyle::applyCaption(version, 11);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    return block;
}

QWidget* licenceNotice(QWidget* parent)
{
    auto* block = new QWidget(parent);
    TextStyle::applyCaption(block, 11);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* notice = new QLabel(FFmpegLicence::noticeText(FFmpegVersion::licenceText()), block);
    // Lets findChild pick this label out from the others in the dialog.
    notice->setObjectName(QStringLiteral("licenceNotice"));
    layout->addWidget(notice, 0, Qt::AlignHCenter);

    layout->addWidget(new LinkRow(QStringLiteral("Source available at"), WebLinks::ffmpegSite(), block), 0,
                      Qt::AlignHCenter);
    return block;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Frameloom"));

    // Has no parent yet; addLayout below hands it to the dialog's layout, which then owns it.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(iconView(this), 0, Qt::AlignHCenter);
    column->addWidget(nameAndVersion(this), 0, Qt::AlignHCenter);
    column->addWidget(licenceNotice(this), 0, Qt::AlignHCenter);
    column->addWidget(new CreditRow(QStringLiteral("by @tovarin |"), this), 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    // No margins here, so the divider can span the full width; the column's own 24 on each side
    // leaves its blocks 320 - 48 = 272.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(column);
    layout->addWidget(DialogParts::divider(this));
    layout->addLayout(DialogParts::buttonBar(this));

    // Fixed width; the height follows the content.
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(aboutWidth) : layout->sizeHint().height();
    // Must stay last: the height is computed from what the layout holds by now, so a row added
    // afterwards would not be counted.
    DialogParts::keepFixedSize(this, QSize(aboutWidth, height));
}

// Static, so nameAndVersion can call it without a dialog at hand.
QString AboutDialog::versionText()
{
    return QStringLiteral("Version ") + VersionInfo::versionString(VersionInfo::shortVersion());
}
