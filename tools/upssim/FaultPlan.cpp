/*
 * Keeps the list of faults to inject and decides, request by request, which one applies.
 * Specifications are parsed once into entries with their own counters. Each lookup walks the list
 * in the order the faults were added and uses up the counters of the entries it passes, so a plan
 * changes as the bus is used and the same request can get a different answer later.
 */
#include "FaultPlan.h"

#include <sstream>

namespace {

// None doubles as the mark of an unknown name, so the word "none" is refused like a misspelling.
FaultPlan::Kind kindOf(const std::string &name)
{
    using Kind = FaultPlan::Kind;
    if (name == "silent")
        return Kind::Silent;
    if (name == "noise")
        return Kind::Noise;
    if (name == "bad-crc")
        return Kind::BadCrc;
    if (name == "exception")
        return Kind::Exception;
    if (name == "wrong-address")
        return Kind::WrongAddress;
    if (name == "short")
        return Kind::Short;
    if (name == "delay")
        return Kind::Delay;
    if (name == "truncate")
        return Kind::Truncate;
    if (name == "babble")
        return Kind::Babble;
    if (name == "double")
        return Kind::Double;
    if (name == "wrong-function")
        return Kind::WrongFunction;
    if (name == "bad-echo")
        return Kind::BadEcho;
    if (name == "drop-connection")
        return Kind::DropConnection;
    if (name == "wrong-transaction")
        return Kind::WrongTransaction;
    if (name == "freeze-connection")
        return Kind::FreezeConnection;
    return Kind::None;
}

} // namespace

bool FaultPlan::add(const std::string &specification, std::string *error)
{
    std::stringstream stream(specification);
    std::string part;
    std::getline(stream, part, ',');
    Fault fault;
    // The entry joins the list only after its last option has parsed, so a refused specification
    // leaves the plan as it was.
    fault.kind = kindOf(part);
    if (fault.kind == Kind::None) {
        *error = "unknown fault kind: " + part;
        return false;
    }
    while (std::getline(stream, part, ',')) {
        const auto equals = part.find('=');
        if (equals == std::string::npos) {
            *error = "fault option without value: " + part;
            return false;
        }
        const std::string name = part.substr(0, equals);
        const std::string value = part.substr(equals + 1);
        try {
            if (name == "unit")
                fault.unit = std::stoi(value);
            else if (name == "register")
                fault.firstRegister = std::stoi(value);
            else if (name == "count")
                fault.count = std::stol(value);
            else if (name == "rate") {
                fault.rate = std::stod(value);
                // A negative count makes take() draw by rate instead of counting down. Options
                // apply from left to right, so a later count= replaces this mark.
                fault.count = -1;
            } else if (name == "skip")
                fault.skip = std::stol(value);
            else if (name == "ms")
                fault.milliseconds = std::stoi(value);
            else if (name == "bytes")
                fault.bytes = std::stoi(value);
            else if (name == "code")
                fault.exceptionCode = std::stoi(value);
            else {
                *error = "unknown fault option: " + name;
                return false;
            }
        } catch (const std::exception &) {
            *error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    m_faults.push_back(fault);
    return true;
}

FaultPlan::Fault FaultPlan::take(int unit, int firstRegister)
{
    // By reference, because the counters must go down in the stored entry and not in a copy.
    for (Fault &fault : m_faults) {
        if (fault.unit != -1 && fault.unit != unit)
            continue;
        if (fault.firstRegister != -1 && fault.firstRegister != firstRegister)
            continue;
        // With skip=2,count=1 the first two matching requests pass, the third gets the fault and
        // the fourth none. A skipped entry still lets later ones apply.
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        if (fault.count == 0)
            continue;
        if (fault.count < 0) {
            // The draw lies between 0 and 1, so rate=0.25 hits about one matching request in four.
            if (std::uniform_real_distribution<double>(0, 1)(m_random) >= fault.rate)
                continue;
        } else {
            --fault.count;
        }
        return fault;
    }
    // Kind::None: no fault for this request.
    return {};
}
