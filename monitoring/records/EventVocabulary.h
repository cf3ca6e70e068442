#pragma once

#include <QtGlobal>

// The identifiers of every event, indexed by event code; they are the translation sources of the names.
namespace EventVocabulary {

constexpr int Count = 126;
constexpr int ProgramFirst = 112;
constexpr int CommandFirst = 116;
constexpr int CommandEnd = 122;
constexpr int UpsAlarmFirst = 43;
constexpr int MonitorAlarmFirst = 104;

extern const char *const Identifiers[Count];

// Event codes of single bits: first and last bit of each defined run, and the code of the first bit.
struct BitRun
{
    int firstBit;
    int lastBit;
    int firstCode;
};

constexpr BitRun UpsStateRuns[] = {{11, 31, 12}, {54, 63, 33}};
constexpr BitRun UpsAlarmRuns[] = {{7, 31, 43}, {38, 63, 68}};
constexpr BitRun MonitorStateRuns[] = {{6, 15, 94}};
constexpr BitRun MonitorAlarmRuns[] = {{8, 15, 104}};

} // namespace EventVocabulary
