/*
 * Gives storage classes a plain record-by-record scan and append, built on their virtual
 * accessors.
 */
#include "records/LogRecords.h"

LogRecords::~LogRecords() = default;

bool LogRecords::scan(int from, int to, const KeyVisitor &visit) const
{
    for (int position = from; position < to; ++position)
        visit(position, address(position), time(position));
    return true;
}

void LogRecords::appendAll(const LogRecords &other)
{
    for (int position = 0; position < other.count(); ++position) {
        // Leaving out an unreadable record moves the later ones down by one position.
        const QByteArray bytes = other.bytesAt(position);
        if (!bytes.isEmpty())
            appendBytes(bytes.constData(), 1);
    }
}
