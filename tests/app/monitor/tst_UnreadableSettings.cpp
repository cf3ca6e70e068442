#include "devices/DeviceModel.h"
#include "startup/CoreObjects.h"
#include "util/IniSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A settings file that is not one, as the desktop program meets it: told, kept whole beside, and the program
// runs on defaults without writing over it.
class TstUnreadableSettings : public QObject
{
    Q_OBJECT

private slots:
    void keptAsideAndTold();
};

void TstUnreadableSettings::keptAsideAndTold()
{
    QTemporaryDir dir;
    const QByteArray garbage("garbage\n[oops\n\x01\x02");
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    for (const QString &aside : {path + QStringLiteral(".unreadable"), path + QStringLiteral(".unreadable-2")}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
        file.close();
        {
            CoreObjects objects(dir.path());
            const QStringList problems = objects.startProblems();
            QVERIFY2(problems.filter(QStringLiteral("it is kept as %1").arg(aside)).size() == 1,
                     qPrintable(problems.join(QLatin1Char('\n'))));
            QCOMPARE(objects.deviceModel->columnCount(), 0);
            objects.deviceModel->addDevice(3, QStringLiteral("Lab"));
        }
        // Each broken file is kept under a name of its own; the new one is a sound settings file.
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
        QString reason;
        QVERIFY2(IniSettings::CanRead(path, &reason), qPrintable(reason));
        QVERIFY(QFile::exists(path));
    }
}

QTEST_GUILESS_MAIN(TstUnreadableSettings)
#include "tst_UnreadableSettings.moc"
