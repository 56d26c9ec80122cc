#pragma once

#include "engine/ProxyJob.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// "Report a Problem…": the diagnostics report, selectable and copyable, for
// the user to send to the maker by hand.
class DiagnosticsDialog : public QDialog {
    Q_OBJECT

public:
    explicit DiagnosticsDialog(const QList<ProxyJob>& jobs, QWidget* parent = nullptr);

    // The engine's job list changed. The shown report is rebuilt when what it
    // says about failed files changes; progress alone leaves it, and the
    // user's selection in it, alone.
    void setJobs(const QList<ProxyJob>& jobs);

    // The report as shown now.
    QString shownReport() const;

private:
    // Built anew each time, with a fresh time and version query.
    QString buildReport() const;
    void showReport();
    void copyReport();

    QList<ProxyJob> m_jobs;
    QStringList m_shownFailedFiles;
    QPlainTextEdit* m_reportView;
    QPushButton* m_copyButton;
};
