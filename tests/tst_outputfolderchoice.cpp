// The window's choice of where proxies go, and its offer for folders whose
// videos are all in sub-folders.
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "ui/ElidedLabel.h"
#include "ui/OutputFolderChoice.h"

#include <QAction>
#include <QApplication>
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
    choice->click();
    WindowFixture::settle();
    QStringList choices;
    for (const QAction* action : choice->menu()->actions()) {
        if (!action->isSeparator())
            choices.append(QString(action->text()).remove(QLatin1Char('&')) + (action->isChecked() ? " (in use)" : ""));
    }
    choice->menu()->hide();
    return choices;
}

// Answers the folder dialog with answer, and counts how often it was asked.
struct DialogStandIn {
    QString answer;
    int asked = 0;

    OutputFolderChoice::FolderDialog dialog()
    {
        return [this](QWidget*, const QString&) {
            ++asked;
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
    void folderWithVideosOnlyInSubfoldersOffersThem();
};

void OutputFolderChoiceTest::init()
{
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
    QCOMPARE(window.engine().outputFolder(), std::nullopt);
    QCOMPARE(exportPath(window), window.path("Card/burnin_proxies"));
}

void OutputFolderChoiceTest::chosenFolderIsUsedShownAndRemembered()
{
    QTemporaryDir proxies;
    {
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

void OutputFolderChoiceTest::folderWithVideosOnlyInSubfoldersOffersThem()
{
    WindowFixture window;
    window.makeFiles({"Card/DCIM/100CANON/MVI_0002.MOV", "Card/DCIM/100CANON/MVI_0010.MOV",
                      "Card/PRIVATE/CLIP/C0001.MP4", "Card/readme.txt"});
    window.view().addItems({window.url("Card")});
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

int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    OutputFolderChoiceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outputfolderchoice.moc"
