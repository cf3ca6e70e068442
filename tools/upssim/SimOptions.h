#pragma once

#include "FaultPlan.h"
#include "UpsUnit.h"

#include <map>
#include <string>
#include <vector>

// The simulator's command line.
class SimOptions
{
public:
    // Returns false with a message (or the help text) when the program should not run.
    bool parse(int argc, char **argv, std::string *message);

    std::vector<int> units{1};
    std::string link;
    int wireSpeed = 0;
    bool log = false;
    bool logTimes = false;
    std::string tcpRtu;    // HOST:PORT of the RTU-over-TCP listener
    std::string modbusTcp; // HOST:PORT of the Modbus TCP listener
    unsigned seed = 12345;
    UpsUnit::Scenario scenario;                    // for every unit
    std::map<int, UpsUnit::Scenario> unitScenarios; // added for single units (NAME@UNIT)
    FaultPlan faults;

    static const char *usage();
};
