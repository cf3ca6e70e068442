#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

SmallDisk::SmallDisk(const QString &path, const QString &size)
    : path(path)
{
    QDir().mkpath(path);
    mounted = geteuid() == 0
              && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                             QStringLiteral("-o"), QStringLiteral("size=") + size,
                                                             QStringLiteral("tmpfs"), path})
                     == 0;
}

SmallDisk::~SmallDisk()
{
    if (mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path});
}

QString SmallDisk::fill() const
{
    const QString filler = QDir(path).filePath(QStringLiteral("filler"));
    QFile file(filler);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return filler;
    const QByteArray block(4096, 'x');
    while (file.write(block) == block.size() && file.flush()) {
    }
    return filler;
}
