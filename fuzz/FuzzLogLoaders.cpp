// Loads arbitrary bytes as an event log and as a parameter log file and reads every cell of every row, as the
// log pages and the export do. Input: the first byte chooses the log, the rest is the file.

#include "records/EventLogModel.h"
#include "records/ParameterLogModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

QString scratchFile()
{
    static const QString path = QDir::temp().filePath(QStringLiteral("vantrel-fuzz-%1.bin").arg(QCoreApplication::applicationPid()));
    return path;
}

template <typename Model>
void readAll(Model &model, int expectedRows)
{
    // The file is read in a worker; the records come in once it has ended.
    QEventLoop loop;
    QObject::connect(&model, &LogTableModel::loaded, &loop, &QEventLoop::quit);
    model.load();
    loop.exec();
    if (model.rowCount() != expectedRows)
        std::abort();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column <= model.columnCount(); ++column) {
            for (int role : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole), int(Qt::UserRole + 1), int(Qt::UserRole + 2)})
                model.index(row, column).data(role);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static int argc = 1;
    static char name[] = "fuzz_log_loaders";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app)
    {
        QFile file(scratchFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    const int bytes = int(size - 1);
    if (data[0] % 2 == 0) {
        EventLogModel events(scratchFile());
        readAll(events, bytes / EventLogRecord::RecordSize);
    } else {
        ParameterLogModel parameters(scratchFile());
        readAll(parameters, bytes / ParameterLogRecord::RecordSize);
    }
    QFile::remove(scratchFile());
    return 0;
}
