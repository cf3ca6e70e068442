#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Faults injected into replies, each limited to a unit, a register and a count or a rate.
// Syntax: KIND[,unit=N][,register=R][,count=N|,rate=P][,skip=N][,ms=N][,bytes=N][,code=N]
// KIND: silent, noise, bad-crc, exception, wrong-address, short, delay, truncate, babble, double,
// wrong-function, bad-echo, drop-connection, wrong-transaction, freeze-connection.
class FaultPlan
{
public:
    enum class Kind {
        None, Silent, Noise, BadCrc, Exception, WrongAddress, Short, Delay, Truncate, Babble, Double, WrongFunction,
        BadEcho, DropConnection, WrongTransaction, FreezeConnection
    };

    struct Fault
    {
        Kind kind = Kind::None;
        int unit = -1;          // -1: every unit
        int firstRegister = -1; // -1: every register
        long count = 1;         // occurrences left; -1 with a rate
        double rate = 0;        // probability per request, used when count is -1
        long skip = 0;          // matching requests let through first
        int milliseconds = -1;  // delay (default 700) or babble (default 3000)
        int bytes = -1;         // noise bytes (default 2), or bytes kept by a truncation (default 3)
        int exceptionCode = 2;
    };

    // Returns false and a message for a malformed specification.
    bool add(const std::string &specification, std::string *error);
    void setSeed(unsigned seed) { m_random.seed(seed); }
    // The fault for this request, if any; counts it as used.
    Fault take(int unit, int firstRegister);

private:
    std::vector<Fault> m_faults;
    std::mt19937 m_random{12345};
};
