/*
 * Shows a plain-text report about the jobs and puts a newly built copy of it on the clipboard on
 * request. The dialog keeps its own job list: the constructor fills it, setJobs replaces it, and
 * buildReport combines it with version, system and time details through DiagnosticsReport. Text
 * reaches the view only through showReport, which also records the failed-files section it
 * displayed. setJobs compares against that record to decide whether the view must be rebuilt, so
 * the two must be updated together.
 */
#include "app/DiagnosticsDialog.h"

#include "app/DiagnosticsReport.h"
#include "app/DialogParts.h"
#include "media/FFmpegVersion.h"
#include "app/SystemDescription.h"
#include "app/VersionInfo.h"
#include "ui/TextStyle.h"
#include "ui/WebLinks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QWidget* heading(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(6);

    auto* title = new QLabel(QStringLiteral("Report a Problem"), block);
    title->setFont(TextStyle::headlineFont());
    // Where and how to send it, in steps a first-time user can follow.
    auto* note = new QLabel(QStringLiteral("If something's not working right: press \u201cCopy to Clipboard\u201d, "
                                           "then paste the report into an email or a message to @tovarin (%1 "
                                           "says how to reach them) and say what you did.")
                                .arg(WebLinks::title(WebLinks::makerSite())),
                            block);
    // The window has a fixed width, so the long note has to wrap.
    note->setWordWrap(true);
    TextStyle::applyCaption(note, 11);
    layout->addWidget(title);
    layout->addWidget(note);
    return block;
}

QPlainTextEdit* reportView(QWidget* parent)
{
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    // Must follow setReadOnly, which sets the interaction flags itself and would overwrite these.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFont(TextStyle::monospacedFont(11));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Breaks even inside a long word such as a file name, because with the horizontal scroll bar
    // off anything wider than the view would be out of reach.
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setFrameShape(QFrame::NoFrame);
    view->document()->setDocumentMargin(12);
    return view;
}

} // namespace

DiagnosticsDialog::DiagnosticsDialog(const QList<ProxyJob>& jobs, QWidget* parent)
    : QDialog(parent)
    , m_jobs(jobs)
    , m_reportView(reportView(this))
    , m_copyButton(new QPushButton(QStringLiteral("Copy to Clipboard"), this))
{
    setWindowTitle(QStringLiteral("Report a Problem"));
    DialogParts::keepFixedSize(this, QSize(480, 420));

    auto* reportBlock = new QHBoxLayout;
    reportBlock->setContentsMargins(20, 0, 20, 0);
    reportBlock->addWidget(m_reportView);

    // Return always means Close, even while the copy button has the focus.
    m_copyButton->setAutoDefault(false);
    QHBoxLayout* buttons = DialogParts::buttonBar(this);
    // Index 0 puts the copy button at the left end of the bar, before everything buttonBar added.
    buttons->insertWidget(0, m_copyButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading(this));
    // The stretch of 1 gives the report all the height the heading and the button bar leave over.
    layout->addLayout(reportBlock, 1);
    layout->addSpacing(16);
    layout->addWidget(DialogParts::divider(this));
    layout->addLayout(buttons);

    connect(m_copyButton, &QPushButton::clicked, this, &DiagnosticsDialog::copyReport);
    // Besides filling the view, this first call records the failed-files section that later
    // setJobs calls compare with.
    showReport();
}

void DiagnosticsDialog::setJobs(const QList<ProxyJob>& jobs)
{
    // Stored even when the view is left alone, since copyReport builds from this list. A job going
    // from waiting to encoding leaves "No failed files this session." unchanged, so nothing is
    // redrawn; its failure changes the section to "Failed files (1):" and triggers a rebuild.
    m_jobs = jobs;
    if (DiagnosticsReport::failedFilesSection(m_jobs) != m_shownFailedFiles)
        showReport();
}

QString DiagnosticsDialog::shownReport() const
{
    return m_reportView->toPlainText();
}

QString DiagnosticsDialog::buildReport() const
{
    // The values follow the field order of ReportContext. The first three are all strings, so a
    // swap would still compile and only mislabel the report.
    const ReportContext context{VersionInfo::shortVersion(),
                                SystemDescription::versionText(), FFmpegVersion::versionLine(),
                                QDateTime::currentDateTime()};
    return DiagnosticsReport::reportText(m_jobs, context);
}

void DiagnosticsDialog::showReport()
{
    // Setting the text sends the view back to the top, so the position is saved first and put back
    // afterwards; the scroll bar limits it to the new range if the report got shorter.
    const int scrolled = m_reportView->verticalScrollBar()->value();
    m_reportView->setPlainText(buildReport());
    m_reportView->verticalScrollBar()->setValue(scrolled);
    m_shownFailedFiles = DiagnosticsReport::failedFilesSection(m_jobs);
}

// Copies a new report rather than the shown text, so its time is that of the click and it can
// include job changes the view does not show yet.
void DiagnosticsDialog::copyReport()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(buildReport());
    m_copyButton->setText(QStringLiteral("Copied"));
}
