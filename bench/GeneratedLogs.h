#pragma once

#include <QString>

class LogTableModel;

// Log files as the program writes them, made up for the benchmarks.
namespace GeneratedLogs {
// Units (addresses 1..units) logging every period seconds, newest last, ending now; the input voltages wander
// through the day.
void writeParameterLog(const QString &path, int rows, int units = 10, int period = 60);
// Events of ten units a second apart, newest last.
void writeEventLog(const QString &path, int rows);
// Loads the log in its worker and waits for it.
void load(LogTableModel &log);
// Resident memory of this process in bytes: anonymous (the heap, what the program holds) and file-backed (pages
// of files read through the page cache, which the kernel takes back when it needs them).
qint64 residentAnonymous();
qint64 residentFileBacked();
// The same of another process.
qint64 residentAnonymous(qint64 pid);
qint64 residentFileBacked(qint64 pid);
} // namespace GeneratedLogs
