/*
 * Turns the simulator's command line into the settings, scenarios and fault plan that the units
 * and the bus work from. Arguments are taken from left to right; scenario and unit lists go to
 * their own parsers and faults to FaultPlan::add. All of these report alike, with false and a
 * message, and the first failure ends the parse. Help leaves by the same path, so the caller sees
 * it as one more reason not to run.
 */
#include "SimOptions.h"

#include <cstring>
#include <algorithm>
#include <sstream>

// The scenario defaults quoted here (30, 20, 10, 4, 2 and 6) are written a second time in
// parseScenario, and the figures for faults and battery ageing belong to other classes. A default
// changed there must be changed in this text too.
const char *SimOptions::usage()
{
    return "Usage: vantrel-upssim [options]\n"
           "A Modbus RTU bus of simulated UPS units on a pseudo-terminal, and on request behind TCP listeners\n"
           "as a network gateway would serve it. The first line printed is the pseudo-terminal; then one line\n"
           "for each listener, its port name as the program takes it (tcp://HOST:PORT, modbus-tcp://HOST:PORT).\n\n"
           "  --units LIST              unit addresses, e.g. 1,2,5 or 1-32,40 (default 1)\n"
           "  --tcp-rtu HOST:PORT       also serve the bus as RTU frames over TCP (a transparent device server);\n"
           "                            port 0 picks a free one\n"
           "  --modbus-tcp HOST:PORT    also serve the bus as Modbus TCP (a protocol-converting gateway),\n"
           "                            unit identifier = unit address; port 0 picks a free one\n"
           "  --link PATH               also make a symbolic link to the port (removed at exit)\n"
           "  --wire-speed BAUD         pace replies at the wire time of this baud rate (10 bits a byte)\n"
           "  --log                     print every request (rx, in its serial-line form on every transport)\n"
           "                            and reply (tx, as sent) in hex\n"
           "  --log-times               end each rx and tx line with @MILLISECONDS since the start\n"
           "  --seed N                  seed for faults given as rates\n"
           "  --scenario NAME[=SECONDS][@UNIT]\n"
           "                            a scenario for every unit, or for one with @UNIT:\n"
           "  --scenario mains-failure[=SECONDS]\n"
           "                            mains present for SECONDS (default 30), then failed as long, in turn\n"
           "  --scenario alarms[=SECONDS]\n"
           "                            a fan fault comes and goes every SECONDS (default 20)\n"
           "  --scenario fan-fault      a fan fault that stays\n"
           "  --scenario drain[=SECONDS[/PERCENT]]\n"
           "                            mains present for SECONDS (default 10), then failed for good, the charge\n"
           "                            falling PERCENT a second (default 4, at most 100)\n"
           "  --scenario healthy        a battery that ages: run-time by load (Peukert, exponent 1.2, 10 min at full\n"
           "                            load when new), charge falling through a discharge (an outage or a test)\n"
           "                            and back on mains in 8 h, block voltage sagging under load; the unit's\n"
           "                            back-up time is its own estimate from the rated capacity; an empty string\n"
           "                            ends a test, or drops the load until the mains return\n"
           "  --scenario fading[=PERCENT]\n"
           "                            such a battery losing PERCENT of its capacity a month (default 2)\n"
           "  --scenario cell-failure[=MONTHS]\n"
           "                            such a battery losing 30 % of its capacity at once after MONTHS (default 6)\n"
           "  --month-seconds N         real seconds a simulated month of battery ageing lasts (default 2592000)\n"
           "  --battery-speed N         simulated seconds of discharge and recharge a real second holds (default 1)\n"
           "  --fault KIND[,unit=N][,register=R][,count=N|,rate=P][,skip=N][,ms=N][,bytes=N][,code=N]\n"
           "                            KIND: silent, noise, bad-crc, exception, wrong-address, short (a read\n"
           "                            answered one register short), delay (the reply sent ms=N late,\n"
           "                            default 700), truncate, babble (no reply, but bytes without the unit's\n"
           "                            address for ms=N, default 3000), double (the reply sent twice in one\n"
           "                            burst), wrong-function (the reply under another function code),\n"
           "                            bad-echo (a write echoed with another value), drop-connection (the TCP\n"
           "                            connection closed instead of a reply; silent on the pseudo-terminal),\n"
           "                            wrong-transaction (Modbus TCP: the reply under another transaction\n"
           "                            identifier), freeze-connection (the TCP connection left open but\n"
           "                            nothing more answered on it; new connections are answered); bad-crc over Modbus TCP is a length field that disagrees\n"
           "                            with the frame; without count or rate it happens once\n"
           "  -h, --help                shows this help and exits\n";
}

namespace {

// Takes the text apart from the outside in: first @UNIT, then the name before "=", then the number
// and an optional "/PERCENT". For "drain=10/5@3" that gives unit 3, name "drain", 10 seconds and 5
// percent a second.
bool parseScenario(std::string text, SimOptions *options, std::string *message)
{
    UpsUnit::Scenario single;
    // Without @UNIT the fields are set straight in the shared scenario, so several --scenario
    // options add up there, for example alarms and drain together.
    UpsUnit::Scenario *scenario = &options->scenario;
    const auto at = text.find('@');
    int unit = 0;
    if (at != std::string::npos) {
        try {
            unit = std::stoi(text.substr(at + 1));
        } catch (const std::exception &) {
            // 0 lies outside the address range, so text that is no number falls into the same
            // error as an address out of range.
            unit = 0;
        }
        if (unit < 1 || unit > 247) {
            *message = "bad unit in scenario: " + text;
            return false;
        }
        text = text.substr(0, at);
        // A unit's scenario is built apart from the shared one and merged at the end, so a later
        // error leaves the map untouched.
        scenario = &single;
    }
    const auto equals = text.find('=');
    const std::string name = text.substr(0, equals);
    // 0 stands for "not given" in both numbers. That works because a given value must be positive,
    // and it lets the branches below fill in their own defaults.
    int seconds = 0;
    int rate = 0;
    if (equals != std::string::npos) {
        const auto slash = text.find('/', equals);
        std::size_t used = 0;
        try {
            // Without a slash the length is npos, which takes the rest of the text. In
            // "drain=10/5" the "=" is at 5 and the slash at 8, so the length is 8 - 5 - 1 = 2 and
            // the period "10".
            const std::string period = text.substr(equals + 1, slash == std::string::npos ? slash : slash - equals - 1);
            seconds = std::stoi(period, &used);
            // stoi stops at the first character it cannot use, so "10s" would pass as 10 without
            // this check. The throw leads to the same message as a number that does not parse at
            // all.
            if (used != period.size())
                throw std::invalid_argument(period);
            if (slash != std::string::npos) {
                const std::string percent = text.substr(slash + 1);
                rate = std::stoi(percent, &used);
                // Only drain has a second number; a slash after the period of another scenario is
                // an error rather than ignored.
                if (name != "drain" || used != percent.size() || rate <= 0 || rate > 100)
                    throw std::invalid_argument(percent);
            }
        } catch (const std::exception &) {
            *message = "bad scenario period: " + text;
            return false;
        }
        if (seconds <= 0) {
            *message = "scenario period must be positive: " + text;
            return false;
        }
    }
    if (name == "mains-failure") {
        // Mains are failed in every odd period: with 30 they are present for seconds 0 to 29,
        // failed for 30 to 59, and so on.
        scenario->mainsFailurePeriod = seconds ? seconds : 30;
    } else if (name == "alarms") {
        // The same period also drives the monitor's smog alarm at half the pace: with 20 the fan
        // fault first shows from second 20 to 39 and the smog alarm from 40 to 79.
        scenario->alarmPeriod = seconds ? seconds : 20;
    } else if (name == "drain") {
        scenario->drainAfter = seconds ? seconds : 10;
        // Used by the plain battery model, which stops at 5 percent: a full charge falling 4 a
        // second gets there in about 24 seconds.
        scenario->drainRate = rate ? rate : 4;
    } else if (name == "fan-fault") {
        scenario->fanFault = true;
    } else if (name == "healthy") {
        scenario->agingBattery = true;
        // The battery scenarios write both ageing fields, so the last one given in the shared
        // scenario wins: healthy after fading=5 switches the fading off again.
        scenario->fadePercentPerMonth = 0;
        scenario->cellFailureMonth = 0;
    } else if (name == "fading") {
        // The number is percent of capacity a month here.
        scenario->agingBattery = true;
        scenario->fadePercentPerMonth = seconds ? seconds : 2;
        scenario->cellFailureMonth = 0;
    } else if (name == "cell-failure") {
        // And months before the cell fails here.
        scenario->agingBattery = true;
        scenario->fadePercentPerMonth = 0;
        scenario->cellFailureMonth = seconds ? seconds : 6;
    } else {
        *message = "unknown scenario: " + name;
        return false;
    }
    // operator[] creates an empty scenario on the first use of a unit, so the first and later
    // options for that unit go through the same merge.
    if (unit)
        options->unitScenarios[unit] = options->unitScenarios[unit].merged(single);
    return true;
}

bool parseUnits(const std::string &text, std::vector<int> *units, std::string *message)
{
    // Drops the default unit 1, and the result of an earlier --units: the last list replaces the
    // others.
    units->clear();
    std::stringstream stream(text);
    std::string part;
    // A whole number of the part, or 0: "1x" or "1-" is no address.
    const auto number = [](const std::string &text) {
        std::size_t used = 0;
        int value = 0;
        try {
            value = std::stoi(text, &used);
        } catch (const std::exception &) {
            return 0;
        }
        // Leftover characters give 0, which the range check in the loop refuses, so number() needs
        // no error report of its own.
        return used == text.size() ? value : 0;
    };
    while (std::getline(stream, part, ',')) {
        // "5" or a range "1-247".
        const std::size_t dash = part.find('-', 1);
        // The search for the dash starts at the second character, so a leading minus stays with
        // the number: "-5" is read as -5 and refused, not taken as a range without a start.
        const int first = number(dash == std::string::npos ? part : part.substr(0, dash));
        const int last = dash == std::string::npos ? first : number(part.substr(dash + 1));
        // A missing or malformed end arrives as 0 and is caught by last < first: "4-" gives first
        // 4 and last 0.
        if (first < 1 || last > 247 || last < first) {
            *message = "unit addresses are 1 to 247, one by one or as a range like 1-32: " + part;
            return false;
        }
        for (int unit = first; unit <= last; ++unit) {
            // Overlaps are dropped and the order given is kept: "3,1-4" becomes 3, 1, 2, 4.
            if (std::find(units->begin(), units->end(), unit) == units->end())
                units->push_back(unit);
        }
    }
    // Reached with an empty value, for which the loop never runs; an empty part between commas is
    // already refused there.
    if (units->empty()) {
        *message = "no units given";
        return false;
    }
    return true;
}

} // namespace

// Options write to the members as they are read, so after a false return the earlier ones have
// taken effect and the object is only half filled.
bool SimOptions::parse(int argc, char **argv, std::string *message)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument whatever it looks like, even one that starts with dashes, and
        // moves i past it so that the loop does not read it as an option.
        const auto needValue = [&](std::string *value) {
            if (i + 1 >= argc) {
                *message = option + " needs a value";
                return false;
            }
            *value = argv[++i];
            return true;
        };
        std::string value;
        if (option == "--help" || option == "-h") {
            *message = usage();
            return false;
        } else if (option == "--log") {
            log = true;
        } else if (option == "--log-times") {
            logTimes = true;
        } else if (option == "--tcp-rtu") {
            if (!needValue(&tcpRtu))
                return false;
        } else if (option == "--modbus-tcp") {
            if (!needValue(&modbusTcp))
                return false;
        } else if (option == "--units") {
            if (!needValue(&value) || !parseUnits(value, &units, message))
                return false;
        } else if (option == "--link") {
            if (!needValue(&link))
                return false;
        } else if (option == "--wire-speed") {
            if (!needValue(&value))
                return false;
            wireSpeed = std::atoi(value.c_str());
            if (wireSpeed < 0) {
                *message = "bad wire speed";
                return false;
            }
        } else if (option == "--seed") {
            if (!needValue(&value))
                return false;
            seed = unsigned(std::strtoul(value.c_str(), nullptr, 10));
            // The generator is first used when a request asks for a fault, so --seed may stand
            // before or after the --fault options. Without it the plan starts from 12345, and the
            // same requests draw the same faults again.
            faults.setSeed(seed);
        } else if (option == "--scenario") {
            if (!needValue(&value) || !parseScenario(value, this, message))
                return false;
        } else if (option == "--month-seconds" || option == "--battery-speed") {
            if (!needValue(&value))
                return false;
            char *end = nullptr;
            const double number = std::strtod(value.c_str(), &end);
            // *end refuses trailing characters such as "10s". Writing the test as !(number > 0)
            // refuses NaN along with zero and negatives, and also an empty value, which converts
            // to 0.
            if (!end || *end || !(number > 0)) {
                *message = option + " takes a positive number";
                return false;
            }
            (option == "--month-seconds" ? scenario.monthSeconds : scenario.batterySpeed) = number;
        } else if (option == "--fault") {
            // The order of the --fault options matters: of several that match a request, the
            // earliest still active one is applied.
            if (!needValue(&value) || !faults.add(value, message))
                return false;
        } else {
            *message = "unknown option: " + option + "\n" + usage();
            return false;
        }
    }
    return true;
}
