#pragma once

#include <QString>

class LogTableModel;

// Log files as the program writes them, made up for the benchmarks.
namespace GeneratedLogs {
// Ten units logging every 60 s, newest last.
void writeParameterLog(const QString &path, int rows);
// Events of ten units a second apart, newest last.
void writeEventLog(const QString &path, int rows);
// Loads the log in its worker and waits for it.
void load(LogTableModel &log);
} // namespace GeneratedLogs
