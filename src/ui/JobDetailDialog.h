#pragma once

#include "engine/ProxyJob.h"

#include <QDialog>

class QFormLayout;

// One job's whole story, as it stood when the window opened: its source, its
// status, why it failed (the reason and the tools' own words), what its user
// should know of it, and its proxy. Every text can be selected and copied.
class JobDetailDialog : public QDialog {
    Q_OBJECT

public:
    // outputFolder: where the job's proxy goes, for a job that has none yet.
    JobDetailDialog(const ProxyJob& job, const QString& outputFolder, QWidget* parent = nullptr);

private:
    void addLine(QFormLayout* form, const QString& label, const QString& text, const QString& objectName);
};
