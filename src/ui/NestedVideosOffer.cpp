/*
 * Asks whether the video files found in sub-folders should be queued too. The outcome of a drop is
 * worded as a question, and agreeing starts a new search over exactly the files it counted.
 */
#include "ui/NestedVideosOffer.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace NestedVideosOffer {

namespace {

// Needs at least one folder, which show() checks first. One folder "Day1" with 3 nested files and
// none of its own gives: “Day1” has no video files of its own, but 3 video files in sub-folders.
QString question(const EnqueueOutcome& outcome)
{
    const QStringList& folders = outcome.foldersWithNestedVideos;
    const QString count =
        outcome.inSubfolders == 1 ? u"1 video file"_s : u"%1 video files"_s.arg(outcome.inSubfolders);
    const QString name = u"“%1”"_s.arg(QFileInfo(folders.first()).fileName());
    if (outcome.foldersAlsoWithOwnVideos > 0) {
        const QString which = folders.size() == 1 ? name + u" also has"_s : u"These folders also have"_s;
        // Both texts go into one arg() call, so a folder name that itself contains "%2" is not
        // filled in.
        return u"%1 %2 in sub-folders, not in the queue."_s.arg(which, count);
    }
    const QString where = folders.size() == 1 ? name + u" has no video files of its own"_s
                                              : u"These folders have no video files of their own"_s;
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
    // The very files counted: the folders' own files are queued already.
    QList<QUrl> files;
    for (const QString& source : outcome.nestedSources)
        files.append(QUrl::fromLocalFile(source));
    // The click comes after show() has returned, so the lambda holds its own copies of files and
    // added.
    QObject::connect(add, &QPushButton::clicked, searches,
                     [searches, files, added] { searches->search(files, SourceSearch::Depth::ownFiles, added); });
    box->open();
}

} // namespace NestedVideosOffer
