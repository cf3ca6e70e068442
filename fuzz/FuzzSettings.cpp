// Reads arbitrary bytes as the settings file and takes from it what the program takes at start-up: the device
// list, the logging period, the baud-rate index and the stored password digests.

#include "devices/DeviceModel.h"
#include "records/CoreManager.h"
#include "util/IniSettings.h"
#include "util/PasswordDigest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app)
    static const QString folder = QDir::temp().filePath(QStringLiteral("vantrel-fuzz-settings-%1")
                                                            .arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/config.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    {
        IniSettings settings(folder, QStringLiteral("config.ini"));
        QStringList leftOut;
        const auto devices = DeviceModel::ParseStoredList(
            settings.getValue(QStringLiteral("Devices"), QStringLiteral("DeviceVector")).toList(), &leftOut);
        QSet<int> seen;
        for (const auto &device : devices) {
            if (device.first < DeviceModel::MinAddress || device.first > DeviceModel::MaxAddress ||
                seen.contains(device.first))
                std::abort();
            seen.insert(device.first);
        }
        bool offered = false;
        const qint64 period = CoreManager::ParseLoggingPeriod(
            settings.getValue(QStringLiteral("ParameterLog"), QStringLiteral("LoggingPeriod")), &offered);
        if (!CoreManager::LoggingPeriods.contains(period))
            std::abort();
        settings.getValue(QStringLiteral("Connection"), QStringLiteral("BaudRateIndex")).toInt();
        // The stored digests are parsed; deriving keys (up to ten million rounds by design) is not fuzzed.
        for (const char *key : {"MasterPassword", "ServicerPassword"})
            PasswordDigest::IsDigest(settings.getValue(QStringLiteral("Access"), QLatin1String(key)).toString());
    }
    QFile::remove(path);
    return 0;
}
