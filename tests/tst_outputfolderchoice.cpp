// The window's choice of where proxies go, and its offer for folders whose
// videos are all in sub-folders.
#include "EngineStates.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "ui/ElidedLabel.h"
#include "ui/NoticeBanner.h"
#include "ui/OutputFolderChoice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

QString exportPath(WindowFixture& window)
{
    return window.find<ElidedLabel>("exportPath")->text();
}

// The menu's choices as the button opens it: text, and whether it is the one in use.
QStringList openedChoices(OutputFolderChoice* choice)
{
    // The actions are read only after the click and a turn of the event loop, so the lists
    // compared are those of the menu as it stands once opened.
    choice->click();
    WindowFixture::settle();
    QStringList choices;
    for (const QAction* action : choice->menu()->actions()) {
        // Separators carry no choice and are skipped. The "&" that marks a keyboard shortcut is
        // dropped, so "&Choose Folder…" would compare as "Choose Folder…"; a folder whose own name
        // holds an "&" would lose it here too.
        if (!action->isSeparator())
            choices.append(QString(action->text()).remove(QLatin1Char('&')) + (action->isChecked() ? " (in use)" : ""));
    }
    choice->menu()->hide();
    return choices;
}

// Answers the folder dialog with answer, counts how often it was asked, and
// keeps the folder it was last opened in.
struct DialogStandIn {
    // Left empty, it stands for a dialog that was cancelled.
    QString answer;
    int asked = 0;
    QString openedIn = QString();

    OutputFolderChoice::FolderDialog dialog()
    {
        return [this](QWidget*, const QString& startFolder) {
            ++asked;
            openedIn = startFolder;
            return answer;
        };
    }
};

} // namespace

class OutputFolderChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void besideEachSourceIsTheDefaultAndFirst();
    void chosenFolderIsUsedShownAndRemembered();
    void cancelledDialogChangesNothing();
    void dialogOpensWhereTheProxiesLikelyGo_data();
    void dialogOpensWhereTheProxiesLikelyGo();
    void folderWithVideosOnlyInSubfoldersOffersThem();
    void subfolderVideosNotQueuedAreOffered_data();
    void subfolderVideosNotQueuedAreOffered();
    void aChoiceMadeDuringARunIsForTheNextRun_data();
    void aChoiceMadeDuringARunIsForTheNextRun();
};

void OutputFolderChoiceTest::init()
{
    // Qt Test runs init() before every test function and again before each data row. A chosen
    // folder outlives its window through the settings, so without this a row could start with the
    // folder of the one before.
    QSettings("Frameloom", "Frameloom").clear();
}

void OutputFolderChoiceTest::besideEachSourceIsTheDefaultAndFirst()
{
    WindowFixture window;
    window.enqueue({"Card/A001.MOV"});
    WindowFixture::settle();
    auto* choice = window.find<OutputFolderChoice>("outputFolderChoice");
    QVERIFY(window.isShown("outputFolderChoice"));
    QCOMPARE(openedChoices(choice), (QStringList{"Beside Each Source (in use)", "Choose Folder…"}));
    // No folder set is how the engine says "beside each source"; the label then resolves it for
    // the queued file, Card/A001.MOV giving Card/burnin_proxies.
    QCOMPARE(window.engine().outputFolder(), std::nullopt);
    QCOMPARE(exportPath(window), window.path("Card/burnin_proxies"));
}

void OutputFolderChoiceTest::chosenFolderIsUsedShownAndRemembered()
{
    QTemporaryDir proxies;
    {
        // The block ends this window before the next one is made. init() does not run in between,
        // so the settings written here are what the second window starts from.
        WindowFixture window;
        window.enqueue({"Card/A001.MOV"});
        DialogStandIn standIn{proxies.path()};
        auto* choice = window.find<OutputFolderChoice>("outputFolderChoice");
        choice->setFolderDialog(standIn.dialog());

        window.view().chooseOutputFolder();
        WindowFixture::settle();
        QCOMPARE(standIn.asked, 1);
        QCOMPARE(window.engine().outputFolder(), std::optional<QString>(proxies.path()));
        QCOMPARE(exportPath(window), proxies.path());
        QCOMPARE(openedChoices(choice), (QStringList{"Beside Each Source", proxies.path() + " (in use)", "Choose Folder…"}));
        QCOMPARE(window.engine().outputFolderFor(window.path("Card/A001.MOV")), proxies.path());
    }
    {
        // The next launch starts with it, and can go back.
        WindowFixture window;
        window.enqueue({"Card/A001.MOV"});
        WindowFixture::settle();
        QCOMPARE(window.engine().outputFolder(), std::optional<QString>(proxies.path()));
        QCOMPARE(exportPath(window), proxies.path());
        auto* choice = window.find<OutputFolderChoice>("outputFolderChoice");
        choice->chooseBesideEachSource();
        WindowFixture::settle();
        QCOMPARE(window.engine().outputFolder(), std::nullopt);
        QCOMPARE(exportPath(window), window.path("Card/burnin_proxies"));
        // The folder stays offered for a quick way back.
        QCOMPARE(openedChoices(choice), (QStringList{"Beside Each Source (in use)", proxies.path(), "Choose Folder…"}));
    }
    // A third launch, since going back to the default has to be remembered as well, not only the
    // choosing of a folder.
    WindowFixture window;
    QCOMPARE(window.engine().outputFolder(), std::nullopt);
}

void OutputFolderChoiceTest::cancelledDialogChangesNothing()
{
    WindowFixture window;
    window.enqueue({"A001.MOV"});
    DialogStandIn standIn;
    auto* choice = window.find<OutputFolderChoice>("outputFolderChoice");
    choice->setFolderDialog(standIn.dialog());
    window.view().chooseOutputFolder();
    WindowFixture::settle();
    QCOMPARE(standIn.asked, 1);
    QCOMPARE(window.engine().outputFolder(), std::nullopt);
    QCOMPARE(openedChoices(choice), (QStringList{"Beside Each Source (in use)", "Choose Folder…"}));
    QCOMPARE(exportPath(window), window.path("burnin_proxies"));
}

// Together the rows fix an order of precedence: the folder in use, then the folder of the file
// queued last, then a folder chosen before but no longer in use, then the home folder.
void OutputFolderChoiceTest::dialogOpensWhereTheProxiesLikelyGo_data()
{
    // The folder chosen before ("" none), whether it is in use, the files
    // queued, and the folder the dialog opens in ("~" the home folder).
    QTest::addColumn<QString>("chosenBefore");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("openedIn");
    QTest::newRow("a file queued") << "" << false << QStringList{"CamA/A001.MOV"} << "CamA";
    QTest::newRow("the file queued last") << "" << false << QStringList{"CamA/A001.MOV", "CamB/B001.MOV"} << "CamB";
    // The queue wins here: out was chosen once but given up, so the dialog opens in CamA, beside
    // the source.
    QTest::newRow("beside each source, a folder chosen before")
        << "out" << false << QStringList{"CamA/A001.MOV"} << "CamA";
    QTest::newRow("a folder in use") << "out" << true << QStringList{"CamA/A001.MOV"} << "out";
    QTest::newRow("nothing queued, a folder chosen before") << "out" << false << QStringList() << "out";
    QTest::newRow("nothing at all") << "" << false << QStringList() << "~";
}

void OutputFolderChoiceTest::dialogOpensWhereTheProxiesLikelyGo()
{
    QFETCH(QString, chosenBefore);
    QFETCH(bool, inUse);
    QFETCH(QStringList, queued);
    QFETCH(QString, openedIn);
    WindowFixture window;
    window.makeFiles({"out/"});
    auto* choice = window.find<OutputFolderChoice>("outputFolderChoice");
    DialogStandIn standIn;
    choice->setFolderDialog(standIn.dialog());
    // The row's history is played out through the dialog itself: choose the folder, then go back
    // to the default where the row says it is not in use.
    if (!chosenBefore.isEmpty()) {
        standIn.answer = window.path(chosenBefore);
        choice->chooseFolder();
        if (!inUse)
            choice->chooseBesideEachSource();
        // With the answer empty again, the second opening is cancelled and chooses nothing; it
        // only overwrites openedIn, which still holds the folder of the first opening.
        standIn.answer.clear();
    }
    window.enqueue(queued);
    choice->chooseFolder();
    QCOMPARE(standIn.openedIn, openedIn == "~" ? QDir::homePath() : window.path(openedIn));
}

void OutputFolderChoiceTest::folderWithVideosOnlyInSubfoldersOffersThem()
{
    WindowFixture window;
    window.makeFiles({"Card/DCIM/100CANON/MVI_0002.MOV", "Card/DCIM/100CANON/MVI_0010.MOV",
                      "Card/PRIVATE/CLIP/C0001.MP4", "Card/readme.txt"});
    window.view().addItems({window.url("Card")});
    // The search may still be going when addItems() returns, so neither the queue nor the offer
    // can be judged before it is over.
    QVERIFY(window.waitForSearches());
    QCOMPARE(window.engine().jobs().size(), 0);
    auto* offer = window.view().findChild<QMessageBox*>("nestedVideosOffer");
    QVERIFY(offer);
    QVERIFY(offer->isVisible());
    QCOMPARE(offer->text(), QString("“Card” has no video files of its own, but 3 video files in sub-folders."));
    auto* add = offer->findChild<QPushButton*>("addNested");
    QCOMPARE(add->text(), QString("Add 3 Files"));
    add->click();
    QVERIFY(window.waitForSearches());
    QCOMPARE(window.engine().jobs().size(), 3);
    QCOMPARE(window.engine().jobs().first().sourcePath, window.path("Card/DCIM/100CANON/MVI_0002.MOV"));
}

// A day's folder with a loose clip of its own and a card below it.
void OutputFolderChoiceTest::subfolderVideosNotQueuedAreOffered_data()
{
    QTest::addColumn<QStringList>("queuedFirst");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("addButton");
    // What the queue holds in the end, sorted.
    QTest::addColumn<QStringList>("queue");
    // Ends in a slash, so it serves both as a prefix for file names and as the name of the card's
    // folder when that is dropped.
    const QString card = "Day2/CardX/DCIM/100CANON/";
    // Has to stand in sorted order, because the test sorts the queue but not this list. Capitals
    // sort before small letters, so B and CardX come before loose_clip.mp4.
    const QStringList day{"Day2/B/b.mp4", card + "MVI_0002.MOV", card + "MVI_0010.MOV", "Day2/loose_clip.mp4"};
    QTest::newRow("nothing below queued")
        << QStringList() << QStringList{"Day2"} << "“Day2” also has 3 video files in sub-folders, not in the queue."
        << "Add 3 Files" << day;
    // The two MVI files are in the queue already, which leaves only b.mp4, and the wording turns
    // to the singular.
    QTest::newRow("some below queued")
        << QStringList{card + "MVI_0002.MOV", card + "MVI_0010.MOV"} << QStringList{"Day2"}
        << "“Day2” also has 1 video file in sub-folders, not in the queue." << "Add 1 File" << day;
    // An empty question means that no offer may appear.
    QTest::newRow("all below queued") << QStringList{card + "MVI_0002.MOV", card + "MVI_0010.MOV", "Day2/B/b.mp4"}
                                      << QStringList{"Day2"} << QString() << QString() << day;
    // Things dropped together are counted together: the card brings in its two files itself, so
    // only b.mp4 is left to ask about.
    QTest::newRow("the card dropped with its day")
        << QStringList() << QStringList{"Day2", card} << "“Day2” also has 1 video file in sub-folders, not in the queue."
        << "Add 1 File" << day;
    // CardX has no loose clip of its own, hence the other wording. One of its two files is queued,
    // so one is offered.
    QTest::newRow("a card partly queued") << QStringList{card + "MVI_0002.MOV"} << QStringList{"Day2/CardX"}
                                          << "“CardX” has no video files of its own, but 1 video file in sub-folders."
                                          << "Add 1 File" << QStringList{card + "MVI_0002.MOV", card + "MVI_0010.MOV"};
}

void OutputFolderChoiceTest::subfolderVideosNotQueuedAreOffered()
{
    QFETCH(QStringList, queuedFirst);
    QFETCH(QStringList, dropped);
    QFETCH(QString, question);
    QFETCH(QString, addButton);
    QFETCH(QStringList, queue);
    WindowFixture window;
    const QString card = "Day2/CardX/DCIM/100CANON/";
    // Two videos here must be neither offered nor queued: the one in the hidden folder and the one
    // in burnin_proxies, which is a proxy and not a source. Counting them would make the first
    // row's 3 a 5.
    window.makeFiles({"Day2/loose_clip.mp4", card + "MVI_0010.MOV", card + "MVI_0002.MOV", "Day2/B/b.mp4",
                      "Day2/.hidden/x.mov", "Day2/burnin_proxies/loose_clip_proxy.mp4"});
    window.enqueue(queuedFirst);
    QList<QUrl> urls;
    for (const QString& name : dropped)
        urls.append(window.url(name));
    window.view().addItems(urls);
    QVERIFY(window.waitForSearches());
    QStringList expected;
    for (const QString& name : queue)
        expected.append(window.path(name));
    const auto queued = [&window] {
        QStringList paths;
        for (const ProxyJob& job : window.engine().jobs())
            paths.append(job.sourcePath);
        // Files queued first and files accepted later can stand in a different order from row to
        // row; sorting leaves only the question of which files are there.
        paths.sort();
        return paths;
    };
    auto* offer = window.view().findChild<QMessageBox*>("nestedVideosOffer");
    if (question.isEmpty()) {
        QVERIFY(!offer);
        QCOMPARE(queued(), expected);
        return;
    }
    QVERIFY(offer);
    QCOMPARE(offer->text(), question);
    auto* add = offer->findChild<QPushButton*>("addNested");
    QCOMPARE(add->text(), addButton);
    add->click();
    QVERIFY(window.waitForSearches());
    QCOMPARE(queued(), expected);
    // It added what it offered, with nothing to say of files left out.
    QVERIFY(!window.view().notice()->isVisible());
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    OutputFolderChoiceTest test;
    return QTest::qExec(&test, argc, argv);
}

// Folders named by the rows: "beside" for burnin_proxies beside each source.
void OutputFolderChoiceTest::aChoiceMadeDuringARunIsForTheNextRun_data()
{
    QTest::addColumn<QString>("runFolder");
    QTest::addColumn<QString>("nextFolder");
    QTest::newRow("chosen, then another") << "out6" << "out7";
    QTest::newRow("beside, then chosen") << "beside" << "out7";
    QTest::newRow("chosen, then beside") << "out6" << "beside";
}

// What the window shows during the run is where its files go: "Exporting
// to:", "Show in Folder" and the proxies themselves; the new choice is named
// as the next run's.
void OutputFolderChoiceTest::aChoiceMadeDuringARunIsForTheNextRun()
{
    QFETCH(QString, runFolder);
    QFETCH(QString, nextFolder);
    WindowFixture window;
    window.makeFiles({"out6/", "out7/", "Card/"});
    // Two readings of one row name: folderOf gives what the engine is set to, with no value for
    // "beside", and pathOf below gives the folder on disk where the files then land.
    const auto folderOf = [&window](const QString& name) {
        return name == QLatin1String("beside") ? std::nullopt : std::optional<QString>(window.path(name));
    };
    const auto pathOf = [&window](const QString& name) {
        return name == QLatin1String("beside") ? window.path("Card/burnin_proxies") : window.path(name);
    };
    // Two clips with one encode at a time: the second is still to come when the choice changes, so
    // it would land in the new folder if the setting were looked up afresh for each file.
    for (const char* name : {"A001.MOV", "A002.MOV"}) {
        MediaFixtures::SourceRecipe clip;
        clip.fileName = QString::fromLatin1(name);
        clip.rate = QStringLiteral("30000/1001");
        clip.audioStreams = 1;
        QVERIFY(!MediaFixtures::makeSource(window.path("Card"), clip).isEmpty());
    }
    window.engine().setOutputFolder(folderOf(runFolder));
    window.engine().enqueue({window.url("Card")});
    window.runner().setMaxEncodes(1);
    window.runner().start();
    QVERIFY(window.engine().isRunning());
    // As the choice beside "Exporting to:" or the File menu makes it.
    window.engine().setOutputFolder(folderOf(nextFolder));
    WindowFixture::settle();
    // A few turns of the event loop: the run has its tools to wait for.
    QVERIFY(window.engine().isRunning());
    QCOMPARE(exportPath(window), pathOf(runFolder));
    QVERIFY(window.isShown("nextRunExport"));
    QCOMPARE(window.find<ElidedLabel>("nextRunExport")->text(),
             "From the next run: " + (nextFolder == "beside" ? QString("beside each source") : pathOf(nextFolder)));
    QVERIFY(window.view().notice()->text().startsWith("This run goes on exporting to " + pathOf(runFolder) + "."));
    QCOMPARE(window.view().revealFolder(), pathOf(runFolder));
    // The macro keeps the event loop turning while it waits, which the run needs to get on; 60
    // seconds is the limit for both encodes.
    QTRY_VERIFY_WITH_TIMEOUT(!window.engine().isRunning(), 60000);

    for (const char* proxy : {"A001_proxy.mp4", "A002_proxy.mp4"}) {
        QVERIFY2(QFile::exists(pathOf(runFolder) + '/' + proxy), proxy);
        // A proxy written to both folders would pass the line above, so its absence from the next
        // folder is checked too.
        QVERIFY(!QFile::exists(pathOf(nextFolder) + '/' + proxy));
    }
    // Showing the folder still leads to the finished files, while the "Exporting to:" line moves
    // on to the next run's folder.
    QCOMPARE(window.view().revealFolder(), pathOf(runFolder));
    // Once it has ended, the line names where the next run goes.
    WindowFixture::settle();
    QCOMPARE(exportPath(window), pathOf(nextFolder));
    QVERIFY(!window.isShown("nextRunExport"));
}

#include "tst_outputfolderchoice.moc"
