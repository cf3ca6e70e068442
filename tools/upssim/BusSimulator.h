#pragma once

#include "SimOptions.h"
#include "UpsUnit.h"

#include <modbus.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bus: a pseudo-terminal whose other side the program opens as a serial port. Requests are framed
// here, then checked and answered by libmodbus; faults and wire pacing are applied to its replies.
class BusSimulator
{
public:
    explicit BusSimulator(SimOptions &options);
    ~BusSimulator();
    BusSimulator(const BusSimulator &) = delete;
    BusSimulator &operator=(const BusSimulator &) = delete;

    bool start(std::string *error);
    const std::string &portPath() const { return m_portPath; }
    void run(const volatile std::sig_atomic_t &stop);

private:
    using Bytes = std::vector<uint8_t>;
    using Clock = UpsUnit::Clock;

    // Frame length from the bytes so far: 0 while unknown, -1 for a function framed by silence.
    static int frameLength(const Bytes &bytes);
    void handleFrame(const Bytes &frame, Clock::time_point firstByte);
    Bytes answer(UpsUnit &unit, const uint8_t *request, int length, const FaultPlan::Fault &fault);
    void babble(uint8_t address, int milliseconds);
    Bytes drain(int fd);
    void send(const Bytes &bytes);
    void sleepUntil(Clock::time_point when) const;
    Clock::duration byteTime() const;
    void logLine(const char *direction, const Bytes &bytes) const;
    UpsUnit *unit(int address);

    SimOptions &m_options;
    std::vector<std::unique_ptr<UpsUnit>> m_units;
    modbus_t *m_context = nullptr;
    int m_master = -1;
    int m_slave = -1;
    int m_requestPipe[2] = {-1, -1};
    int m_replyPipe[2] = {-1, -1};
    std::string m_portPath;
    bool m_linked = false;
};
