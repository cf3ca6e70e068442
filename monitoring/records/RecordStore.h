#pragma once

#include <QByteArray>

#include <vector>

// Fixed-size records in their file form, appended in order and read by position. Kept in chunks, so that
// millions of records cost their own bytes and a few per chunk, and growing never copies what is held.
class RecordStore
{
public:
    static constexpr int ChunkRecords = 65536;

    explicit RecordStore(int recordSize)
        : m_recordSize(recordSize)
    {
    }

    int count() const { return m_count; }
    const char *at(int position) const
    {
        return m_chunks[size_t(position / ChunkRecords)].constData() +
               qint64(position % ChunkRecords) * m_recordSize;
    }
    void append(const char *records, int count);
    void clear();

private:
    int m_recordSize;
    int m_count = 0;
    std::vector<QByteArray> m_chunks;
};
