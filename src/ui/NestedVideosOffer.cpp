#include "ui/NestedVideosOffer.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace NestedVideosOffer {

namespace {

QString question(const EnqueueOutcome& outcome)
{
    const QStringList& folders = outcome.foldersWithNestedVideos;
    const QString where = folders.size() == 1
        ? u"“%1” has no video files of its own"_s.arg(QFileInfo(folders.first()).fileName())
        : u"These folders have no video files of their own"_s;
    const QString count =
        outcome.inSubfolders == 1 ? u"1 video file"_s : u"%1 video files"_s.arg(outcome.inSubfolders);
    return u"%1, but %2 in sub-folders."_s.arg(where, count);
}

} // namespace

void show(QWidget* parent, SearchQueue* searches, const EnqueueOutcome& outcome, const SearchQueue::Added& added)
{
    if (outcome.foldersWithNestedVideos.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Question, u"Add Files from Sub-folders?"_s, question(outcome),
                                QMessageBox::Cancel, parent);
    box->setObjectName(u"nestedVideosOffer"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* add = box->addButton(
        outcome.inSubfolders == 1 ? u"Add 1 File"_s : u"Add %1 Files"_s.arg(outcome.inSubfolders),
        QMessageBox::AcceptRole);
    add->setObjectName(u"addNested"_s);
    box->setDefaultButton(add);
    QList<QUrl> folders;
    for (const QString& folder : outcome.foldersWithNestedVideos)
        folders.append(QUrl::fromLocalFile(folder));
    QObject::connect(add, &QPushButton::clicked, searches,
                     [searches, folders, added] { searches->search(folders, SourceSearch::Depth::subfolders, added); });
    box->open();
}

} // namespace NestedVideosOffer
