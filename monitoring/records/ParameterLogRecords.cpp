/*
 * Presents the log as one run of positions: those below m_fileCount are read from the file through
 * a cached page, the rest come from m_tail in memory. Single-record access goes through record(),
 * whereas whole passes use scanRecords(), which has a buffer of its own and leaves the cached page
 * alone. Rows move from memory to the file by checking memoryMatchesFile() and then calling
 * handToFile(), which changes no row's position.
 */
#include "records/ParameterLogRecords.h"

#include "records/LogRoles.h"

#include <cstring>

ParameterLogRecords::ParameterLogRecords()
    : m_tail(ParameterLogRecord::RecordSize)
{
}

// Without a file the count is forced to 0, so no position is ever looked up through a null m_file.
ParameterLogRecords::ParameterLogRecords(std::shared_ptr<const LogFileReader> file, int fileCount)
    : m_file(std::move(file))
    , m_fileCount(m_file ? fileCount : 0)
    , m_tail(ParameterLogRecord::RecordSize)
{
}

// The file reader is shared between the copies; the rows in memory are taken along.
ParameterLogRecords::ParameterLogRecords(const ParameterLogRecords &other)
    : LogRecords()
    , m_file(other.m_file)
    , m_fileCount(other.m_fileCount)
    , m_tail(other.m_tail)
{
    // The page read last is not taken along: the copy goes to another thread.
}

std::unique_ptr<LogRecords> ParameterLogRecords::copy() const
{
    return std::make_unique<ParameterLogRecords>(*this);
}

std::unique_ptr<LogRecords> ParameterLogRecords::createEmpty() const
{
    return std::make_unique<ParameterLogRecords>();
}

// The pointer is good only until the next call that loads another page or until m_tail changes, so
// callers decode or copy the bytes at once.
const char *ParameterLogRecords::record(int position) const
{
    if (position < 0 || position >= count())
        return nullptr;
    if (position >= m_fileCount)
        return m_tail.at(position - m_fileCount);
    if (position < m_pageStart || position >= m_pageStart + m_pageCount) {
        // Pages start at multiples of PageRecords: position 5000 loads from 4096. The last page
        // asks only for what m_fileCount still covers.
        const int start = position - position % PageRecords;
        const int want = qMin(PageRecords, m_fileCount - start);
        if (m_page.size() < PageRecords * ParameterLogRecord::RecordSize)
            m_page.resize(PageRecords * ParameterLogRecord::RecordSize);
        const qint64 got = m_file->read(start, want, m_page.data());
        m_pageStart = start;
        // A failed or short read records just what arrived, so a missing row is tried again at the
        // next request instead of being served from stale bytes.
        m_pageCount = int(qMax<qint64>(0, got));
        if (position >= m_pageStart + m_pageCount)
            return nullptr;
    }
    return m_page.constData() + qint64(position - m_pageStart) * ParameterLogRecord::RecordSize;
}

QByteArray ParameterLogRecords::bytesAt(int position) const
{
    const char *bytes = record(position);
    return bytes ? QByteArray(bytes, ParameterLogRecord::RecordSize) : QByteArray();
}

quint8 ParameterLogRecords::address(int position) const
{
    const char *bytes = record(position);
    return bytes ? ParameterLogRecord::AddressOf(bytes) : 0;
}

qint64 ParameterLogRecords::time(int position) const
{
    const char *bytes = record(position);
    return bytes ? ParameterLogRecord::TimeOf(bytes) : 0;
}

ParameterLogRecord ParameterLogRecords::at(int position) const
{
    const char *bytes = record(position);
    return bytes ? ParameterLogRecord::FromBytes(bytes) : ParameterLogRecord();
}

// Time and address are answered for any column of the row. A row that cannot be read gives an
// invalid variant for every role.
QVariant ParameterLogRecords::data(int position, int column, int role) const
{
    const char *bytes = record(position);
    if (!bytes)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ParameterLogRecord::TextOf(bytes, column);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case LogRoles::TimeRole:
        return ParameterLogRecord::TimeOf(bytes);
    case LogRoles::AddressRole:
        return int(ParameterLogRecord::AddressOf(bytes));
    default:
        return {};
    }
}

bool ParameterLogRecords::scan(int from, int to, const KeyVisitor &visit) const
{
    return scanRecords(from, to, [&visit](int position, const char *bytes) {
        visit(position, ParameterLogRecord::AddressOf(bytes), ParameterLogRecord::TimeOf(bytes));
    });
}

// Gives count() when all records are earlier. A record that cannot be read takes part with time 0.
int ParameterLogRecords::firstAtOrAfter(qint64 time) const
{
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (this->time(middle) < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool ParameterLogRecords::scanRecords(int from, int to, const RecordVisitor &visit) const
{
    from = qMax(0, from);
    to = qMin(to, count());
    bool whole = true;
    // Big reads of its own, past the page kept for the table.
    constexpr int Piece = 32 * PageRecords;
    QByteArray buffer;
    for (int start = from; start < qMin(to, m_fileCount); start += Piece) {
        const int want = qMin(Piece, qMin(to, m_fileCount) - start);
        if (buffer.isEmpty())
            buffer.resize(Piece * ParameterLogRecord::RecordSize);
        const qint64 got = qMax<qint64>(0, m_file->read(start, want, buffer.data()));
        const char *bytes = buffer.constData();
        for (int i = 0; i < got; ++i, bytes += ParameterLogRecord::RecordSize)
            visit(start + i, bytes);
        // A short read ends the file part, since later pieces lie beyond the gap. The rows in
        // memory are still visited, and the result false tells the caller that some were left out.
        if (got < want) {
            whole = false;
            break;
        }
    }
    for (int position = qMax(from, m_fileCount); position < to; ++position) {
        visit(position, m_tail.at(position - m_fileCount));
    }
    return whole;
}

bool ParameterLogRecords::isIntact() const
{
    // A longer file is fine, as rows are appended behind those counted here; a shorter one has
    // lost some of them.
    return !m_file || m_file->recordCount() >= m_fileCount;
}

bool ParameterLogRecords::memoryMatchesFile(int count) const
{
    // Zero rows match trivially, even without a file; a negative count or more rows than memory
    // holds do not.
    if (!m_file || count <= 0 || count > m_tail.count())
        return count == 0;
    QByteArray bytes(count * ParameterLogRecord::RecordSize, Qt::Uninitialized);
    if (m_file->read(m_fileCount, count, bytes.data()) != count)
        return false;
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(bytes.constData() + i * ParameterLogRecord::RecordSize, m_tail.at(i),
                        ParameterLogRecord::RecordSize) != 0)
            return false;
    }
    return true;
}

// The store cannot drop records from its front, so the remaining ones are copied to a new one.
// With 100 rows in the file and 5 in memory, handing over 3 leaves 103 and 2: the total stays 105.
// A cached page that ended at row 100 stays valid, because record() reads again for positions past
// its end.
void ParameterLogRecords::handToFile(int count)
{
    RecordStore rest(ParameterLogRecord::RecordSize);
    for (int i = count; i < m_tail.count(); ++i)
        rest.append(m_tail.at(i), 1);
    m_tail = rest;
    m_fileCount += count;
}
