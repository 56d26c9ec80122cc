/*
 * Checks the About dialog as a user meets it: its texts, the order and alignment of its parts, the
 * licence sentence, and closing it with Return. The helpers look widgets up by shown text, link
 * address or frame shape and give null when nothing matches, so the layout test checks its
 * pointers before it measures. Licence wording is tested twice, once on sample texts and once in a
 * dialog against what the ffmpeg tool reports. Tests that need a dialog build their own on the
 * stack, so none relies on another having run.
 */
#include "AuxWindowTesting.h"
#include "media/FFmpegLocator.h"
#include "TestEnvironment.h"

#include "app/AboutDialog.h"
#include "app/FFmpegLicence.h"
#include "app/VersionInfo.h"
#include "ui/PlainLinkText.h"
#include "ui/WebLinks.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// The text must match in full, so a reworded label comes back as null and shows up as a missing
// part in the layout test.
QWidget* labelWithText(const QWidget* window, const QString& text)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Compares whole addresses: the same site with a slash at the end would be a different QUrl and
// would not match.
PlainLinkText* linkTo(const QWidget* window, const QUrl& url)
{
    for (PlainLinkText* link : window->findChildren<PlainLinkText*>()) {
        if (link->url() == url)
            return link;
    }
    return nullptr;
}

// QLabel is itself a QFrame, so this search also meets the labels; the shape check is what picks
// out the line.
QFrame* divider(const QWidget* window)
{
    for (QFrame* frame : window->findChildren<QFrame*>()) {
        if (frame->frameShape() == QFrame::HLine)
            return frame;
    }
    return nullptr;
}

// A widget's own y() counts from its parent. Mapping to the window puts parts from different
// nested containers on one scale.
int topIn(const QWidget* window, const QWidget* widget)
{
    return widget->mapTo(window, QPoint(0, 0)).y();
}

} // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    void versionText()
    {
        const QString text = AboutDialog::versionText();
        QCOMPARE(text, QStringLiteral("Version 1.0"));
    }

    void showsItsPartsTopToBottom()
    {
        AboutDialog dialog;
        dialog.show();
        // Positions and sizes are measured below, so the dialog has to be on screen and laid out
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.width(), 320);

        QLabel* icon = nullptr;
        // The icon has no text to search for, so it is known by its pixmap. If several labels had
        // one, the last would win.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                icon = label;
        }
        QVERIFY(icon);
        QCOMPARE(icon->size(), QSize(64, 64));
        // Measured without the screen's scale: at a factor of 2 the pixmap is 128 pixels wide and
        // still counts as 64 here.
        QCOMPARE(icon->pixmap().deviceIndependentSize(), QSizeF(64, 64));

        PlainLinkText* ffmpeg = linkTo(&dialog, QUrl(QStringLiteral("https://ffmpeg.org")));
        QVERIFY(ffmpeg);
        QCOMPARE(ffmpeg->title(), QStringLiteral("ffmpeg.org"));
        PlainLinkText* maker = linkTo(&dialog, WebLinks::makerSite());
        QVERIFY(maker);
        QCOMPARE(maker->title(), WebLinks::makerSite().host());

        // Listed in the expected order from top to bottom. Entries 4 and 5 are used again below as
        // the texts beside the two links, so a part added before them shifts those indices.
        const QList<QWidget*> order{
            icon,
            labelWithText(&dialog, QStringLiteral("Frameloom")),
            labelWithText(&dialog, AboutDialog::versionText()),
            dialog.findChild<QLabel*>(QStringLiteral("licenceNotice")),
            labelWithText(&dialog, QStringLiteral("Source available at")),
            labelWithText(&dialog, QStringLiteral("by @tovarin |")),
            divider(&dialog),
            dialog.findChild<QPushButton*>(),
        };
        // This pass must come first, because topIn() follows the pointers that the next loop hands
        // it.
        for (qsizetype i = 0; i < order.size(); ++i)
            QVERIFY2(order[i], qPrintable(QStringLiteral("part %1 is missing").arg(i)));
        // The comparison is strict, so two parts on one row fail as well. The message is the index
        // of the lower part.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(topIn(&dialog, order[i - 1]) < topIn(&dialog, order[i]), qPrintable(QString::number(i)));

        // Each link sits on the row of its text.
        QCOMPARE(topIn(&dialog, ffmpeg) + ffmpeg->height() / 2,
                 topIn(&dialog, order[4]) + order[4]->height() / 2);
        // Middles are compared because a text and its link may differ in height: a text 20 high at
        // 100 and a link 16 high at 102 both have their middle at 110.
        QCOMPARE(topIn(&dialog, maker) + maker->height() / 2, topIn(&dialog, order[5]) + order[5]->height() / 2);
        // One space between a text and its link, as in a sentence.
        for (const auto& [text, link] : {std::pair{order[4], ffmpeg}, std::pair{order[5], maker}}) {
            // From the right edge of the text's box to the left edge of the link: a text that ends
            // at 120 with a link starting at 124 gives 4.
            const int gap = link->mapTo(&dialog, QPoint(0, 0)).x() - text->mapTo(&dialog, QPoint(text->width(), 0)).x();
            QCOMPARE(gap, text->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        }
        QCOMPARE(dialog.findChild<QPushButton*>()->text(), QStringLiteral("Close"));

        // The height follows the content: no text is cut off.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // A label that wraps needs a height that depends on the width it was given; for others
            // the size hint is enough.
            const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                          : label->sizeHint().height();
            QVERIFY2(label->height() >= needed && label->width() >= label->minimumSizeHint().width(),
                     qPrintable(label->text()));
        }
    }

    void licenceNoticeFollowsTheBuild_data()
    {
        QTest::addColumn<QString>("licenceText");
        QTest::addColumn<QString>("notice");
        // As "ffmpeg -L" prints it, wrapped as it is.
        QTest::newRow("GPL 2") << "ffmpeg is free software; you can redistribute it and/or modify\nit under the terms "
                                  "of the GNU General Public License as published by\nthe Free Software Foundation; "
                                  "either version 2 of the License, or\n(at your option) any later version."
                               << "Uses FFmpeg, licensed under GPL 2+.";
        // A fragment will do: the licence's name and its version decide the notice, not the words
        // around them.
        QTest::newRow("GPL 3") << "it under the terms of the GNU General Public License as published by\nthe Free "
                                  "Software Foundation; either version 3 of the License, or"
                               << "Uses FFmpeg, licensed under GPL 3+.";
        // Here a line ends inside the licence's name, so recognising it must not depend on where
        // the lines break.
        QTest::newRow("LGPL 2.1") << "modify it under the terms of the GNU Lesser General Public\nLicense as "
                                     "published by the Free Software Foundation; either\nversion 2.1 of the "
                                     "License, or (at your option) any later version."
                                  << "Uses FFmpeg, licensed under LGPL 2.1+.";
        // The sample stops before any words on later versions, yet the notice still ends in a
        // plus.
        QTest::newRow("LGPL 3") << "modify it under the terms of the GNU Lesser General Public\nLicense as published "
                                   "by the Free Software Foundation; either\nversion 3 of the License"
                                << "Uses FFmpeg, licensed under LGPL 3+.";
        // No licence is named here, and the notice takes another form instead of naming one.
        QTest::newRow("non-free") << "This version of ffmpeg has nonfree parts compiled in.\nTherefore it is not "
                                     "legally redistributable."
                                  << "Uses FFmpeg, built with non-free parts (not redistributable).";
        QTest::newRow("no ffmpeg") << "" << "Uses FFmpeg (not found, so its licence is unknown).";
    }

    // The text is passed in directly, so these rows hold whatever ffmpeg the machine has.
    void licenceNoticeFollowsTheBuild()
    {
        QFETCH(QString, licenceText);
        QFETCH(QString, notice);
        QCOMPARE(FFmpegLicence::noticeText(licenceText), notice);
    }

    void shownLicenceMatchesTheBuildsConfiguration()
    {
        // The configuration line of "ffmpeg -version" is the other witness of
        // how the program's ffmpeg was built.
        QProcess ffmpeg;
        ffmpeg.start(FFmpegLocator::ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-version")});
        // False when the tool cannot start as well as when it takes over 30 seconds; both fail the
        // test.
        QVERIFY(ffmpeg.waitForFinished(30000));
        const QString configuration = QString::fromUtf8(ffmpeg.readAllStandardOutput());
        // Without this check, output lacking the line would look like a build with no flags and be
        // taken for LGPL 2.1.
        QVERIFY(configuration.contains(QStringLiteral("configuration:")));
        const bool gpl = configuration.contains(QStringLiteral("--enable-gpl"));
        const bool version3 = configuration.contains(QStringLiteral("--enable-version3"));
        // Such a build gets a notice of another form, which the pattern below cannot express.
        if (configuration.contains(QStringLiteral("--enable-nonfree")))
            QSKIP("this ffmpeg has non-free parts");
        // With only the GPL flag this gives "GPL 2+", with only the version 3 flag "LGPL 3+", with
        // both "GPL 3+", and with neither "LGPL 2.1+".
        const QString expected = QStringLiteral("Uses FFmpeg, licensed under %1%2+.")
                                     .arg(gpl ? QStringLiteral("GPL ") : QStringLiteral("LGPL "))
                                     .arg(version3 ? QStringLiteral("3") : gpl ? QStringLiteral("2")
                                                                               : QStringLiteral("2.1"));
        AboutDialog dialog;
        // The dialog is not shown first, so the notice must be in place once the constructor
        // returns.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("licenceNotice"))->text(), expected);
    }

    void noTextHasDoubledSpaces()
    {
        AboutDialog dialog;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            QVERIFY2(!label->text().contains(QStringLiteral("  ")), qPrintable(label->text()));
    }

    void returnCloses()
    {
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // No wait follows, so the dialog must be hidden by the time this call returns.
        pressReturnIn(&dialog);
        QVERIFY(!dialog.isVisible());
    }
};

int main(int argc, char** argv)
{
    // Comes before QApplication is made, so that what it sets up already holds while the
    // application starts.
    isolateTestSettings();
    QApplication app(argc, argv);
    AboutWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutwindow.moc"
