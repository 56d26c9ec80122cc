/*
 * Fills a dialog from one job when it is constructed and keeps no reference to the job, so later
 * changes to it do not appear. Each line of the form goes through addLine(), which makes the text
 * selectable and ties it to its label. The notes and the tools' output get a place only when the
 * job has them.
 */
#include "ui/JobDetailDialog.h"

#include "ui/TextStyle.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The path is taken as the job holds it, without a look at the disk; outputFolder matters only
// while there is none.
QString proxyText(const ProxyJob& job, const QString& outputFolder)
{
    if (job.proxyPath)
        return *job.proxyPath;
    return QStringLiteral("Not made yet; it goes to %1").arg(outputFolder);
}

} // namespace

JobDetailDialog::JobDetailDialog(const ProxyJob& job, const QString& outputFolder, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("jobDetail"));
    setWindowTitle(QStringLiteral("Details of %1").arg(job.sourceName()));
    // The dialog deletes itself when closed, so it must be created with new, and a caller must not
    // use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 360);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    addLine(form, QStringLiteral("Source:"), job.sourcePath, QStringLiteral("source"));
    addLine(form, QStringLiteral("Status:"), job.status.label(), QStringLiteral("status"));
    addLine(form, QStringLiteral("Proxy:"), proxyText(job, outputFolder), QStringLiteral("proxy"));
    if (!job.notes.isEmpty())
        addLine(form, QStringLiteral("Notes:"), job.notes.join(QLatin1Char('\n')), QStringLiteral("notes"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (job.errorDetail) {
        auto* heading = new QLabel(QStringLiteral("What the tools said:"), this);
        auto* detail = new QPlainTextEdit(*job.errorDetail, this);
        detail->setObjectName(QStringLiteral("detail"));
        detail->setReadOnly(true);
        detail->setFont(TextStyle::monospacedFont(10));
        detail->setAccessibleName(QStringLiteral("What the tools said"));
        heading->setBuddy(detail);
        layout->addWidget(heading);
        layout->addWidget(detail, 1);
    } else {
        // Without the output box nothing else would take up the spare height; this keeps the form
        // at the top and the button at the bottom.
        layout->addStretch(1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a button box, so a click on it arrives as rejected, not
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Return and Escape close it; Tab goes through the texts.
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    // The text lines were created earlier and come before the button in the Tab order, so it is
    // given the focus explicitly.
    buttons->button(QDialogButtonBox::Close)->setFocus();
}

void JobDetailDialog::addLine(QFormLayout* form, const QString& label, const QString& text, const QString& objectName)
{
    auto* value = new QLabel(text, this);
    value->setObjectName(objectName);
    // Keeps a path or note that contains something like "<b>" as written, where the label might
    // otherwise take it for rich text.
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow the interaction flags, because setting those gives the label a focus policy of
    // its own.
    value->setFocusPolicy(Qt::TabFocus);
    auto* name = new QLabel(label, this);
    name->setBuddy(value);
    // Drops the colon, "Source:" becoming "Source". Every label passed in must therefore end in
    // one character that can go.
    value->setAccessibleName(label.chopped(1));
    form->addRow(name, value);
}
