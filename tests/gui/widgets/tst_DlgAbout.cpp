/*
 * Tests the About dialog through its child widgets, found by object name, so names such as stTitle
 * and btClose are part of what is fixed here. The tests that read a text use the found widget at
 * once, so a renamed child has to be renamed here as well. The site address is covered in two
 * halves: the link rows pass it to the constructor, and the last test reads it from an INI file
 * with SiteAddress().
 */
#include "util/IniSettings.h"
#include "widgets/DlgAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TstDlgAbout : public QObject
{
    Q_OBJECT

private slots:
    void showsIdentity();
    void siteLink_data();
    void siteLink();
    void closeAccepts();
    void siteFromSettings();
};

void TstDlgAbout::showsIdentity()
{
    DlgAbout dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("DlgAbout"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About..."));
    QCOMPARE(dialog.size(), QSize(400, 400));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // Qt can give dialogs this hint by itself, so the dialog has to clear it.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("stTitle"))->text(), QStringLiteral("Vantrel"));
    // The name is shown once.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("stName"))->text(), QStringLiteral("Vantrel"));
    // The dialog is not shown here, so isVisible() would be false for every child. isHidden()
    // tells whether this label was hidden on purpose.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("stName"))->isHidden());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Version"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("stVersion"))->text(), QStringLiteral(VANTREL_VERSION));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("stRights"))->text().contains(QStringLiteral("Quorvel")));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("stOrganization")));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("btClose"))->text(), QStringLiteral("Close"));
}

void TstDlgAbout::siteLink_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("html");
    QTest::newRow("address") << "https://quorvel.example" << true
                             << "<a href=\"https://quorvel.example\">https://quorvel.example</a>";
    // The same "<b>" is escaped in two ways: percent-encoded as %3Cb%3E in the link target and as
    // &lt;b&gt; in the visible text.
    QTest::newRow("markup is text") << "https://x.example/<b>" << true
                                    << "<a href=\"https://x.example/%3Cb%3E\">https://x.example/&lt;b&gt;</a>";
    QTest::newRow("empty hides") << "" << false << "";
}

void TstDlgAbout::siteLink()
{
    QFETCH(QString, site);
    QFETCH(bool, shown);
    QFETCH(QString, html);
    DlgAbout dialog(nullptr, site);
    // Needed for the visibility check, since a child of an unshown dialog is not visible.
    dialog.show();
    auto *link = dialog.findChild<QLabel *>(QStringLiteral("linkSite"));
    QCOMPARE(link->isVisible(), shown);
    QVERIFY(link->openExternalLinks());
    if (shown)
        QCOMPARE(link->text(), html);
}

void TstDlgAbout::closeAccepts()
{
    DlgAbout dialog;
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("btClose"))->click();
    // click() runs the connected slots before it returns, so the result can be read without
    // waiting.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TstDlgAbout::siteFromSettings()
{
    QTemporaryDir dir;
    // Declared after the directory, so the settings are destroyed before the directory is removed.
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    // Nothing is stored yet, and a missing address has to come back empty, the value that hides
    // the link.
    QCOMPARE(DlgAbout::SiteAddress(settings), QString());
    settings.setValue(QStringLiteral("About"), QStringLiteral("Site"), QStringLiteral("https://quorvel.example"));
    QCOMPARE(DlgAbout::SiteAddress(settings), QStringLiteral("https://quorvel.example"));
}

QTEST_MAIN(TstDlgAbout)
#include "tst_DlgAbout.moc"
