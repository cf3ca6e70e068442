#include "records/LogRecords.h"

LogRecords::~LogRecords() = default;

void LogRecords::appendAll(const LogRecords &other)
{
    for (int position = 0; position < other.count(); ++position) {
        const QByteArray bytes = other.bytesAt(position);
        appendBytes(bytes.constData(), 1);
    }
}
