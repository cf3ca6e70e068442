/*
 * Appends records to the last chunk, opening a new one whenever it is full, so that at() can find
 * a record by division alone.
 */
#include "records/RecordStore.h"

void RecordStore::append(const char *records, int count)
{
    while (count > 0) {
        if (m_chunks.empty() || m_chunks.back().size() == ChunkRecords * m_recordSize) {
            // A full chunk gives back what growing reserved beyond its records.
            if (!m_chunks.empty())
                m_chunks.back().squeeze();
            m_chunks.emplace_back();
        }
        QByteArray &chunk = m_chunks.back();
        // With 65530 records in the chunk and 10 to add, 6 go here and 4 into the next.
        const int room = ChunkRecords - chunk.size() / m_recordSize;
        const int taken = qMin(room, count);
        chunk.append(records, taken * m_recordSize);
        records += qint64(taken) * m_recordSize;
        count -= taken;
        m_count += taken;
    }
}

void RecordStore::clear()
{
    m_chunks.clear();
    m_count = 0;
}
