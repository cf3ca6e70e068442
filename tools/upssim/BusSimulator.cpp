#include "BusSimulator.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Longer than three and a half characters at the slowest baud rate: a pause this long ends a frame.
constexpr auto FrameGap = std::chrono::milliseconds(20);

uint16_t crc16(const uint8_t *bytes, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// A changed reply that still passes its check bytes, as a confused device would send it.
void resign(std::vector<uint8_t> &frame)
{
    if (frame.size() < 4)
        return;
    const uint16_t crc = crc16(frame.data(), frame.size() - 2);
    frame[frame.size() - 2] = uint8_t(crc & 0xFF);
    frame[frame.size() - 1] = uint8_t(crc >> 8);
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

BusSimulator::BusSimulator(SimOptions &options)
    : m_options(options)
{
}

BusSimulator::~BusSimulator()
{
    if (m_linked)
        ::unlink(m_options.link.c_str());
    if (m_context)
        modbus_free(m_context);
    closeFd(m_master);
    closeFd(m_slave);
    for (int *pipe : {m_requestPipe, m_replyPipe}) {
        closeFd(pipe[0]);
        closeFd(pipe[1]);
    }
}

bool BusSimulator::start(std::string *error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256];
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        *error = "cannot name the pseudo-terminal";
        return false;
    }
    m_portPath = name;
    // Holding the port side open keeps the bus alive between the program's opens; raw mode keeps the
    // terminal from echoing or editing replies until the program configures the port itself.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (m_slave < 0 || tcgetattr(m_slave, &raw) != 0) {
        *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    if (pipe2(m_requestPipe, O_CLOEXEC) != 0 || pipe2(m_replyPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = "cannot create pipes";
        return false;
    }
    m_context = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (!m_context) {
        *error = "cannot create the Modbus context";
        return false;
    }

    const auto now = Clock::now();
    for (int address : m_options.units)
        m_units.push_back(std::make_unique<UpsUnit>(
            address, m_options.scenario.merged(m_options.unitScenarios[address]), now));

    if (!m_options.link.empty()) {
        struct stat info{};
        if (lstat(m_options.link.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            ::unlink(m_options.link.c_str());
        if (symlink(name, m_options.link.c_str()) != 0) {
            *error = "cannot create the link " + m_options.link + ": " + std::strerror(errno);
            return false;
        }
        m_linked = true;
    }
    return true;
}

void BusSimulator::run(const volatile std::sig_atomic_t &stop)
{
    Bytes pending;
    Clock::time_point firstByte;
    Clock::time_point lastByte;
    uint8_t buffer[512];
    while (!stop) {
        pollfd entry{m_master, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 10);
        const auto now = Clock::now();
        if (ready > 0 && (entry.revents & POLLIN)) {
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count > 0) {
                if (!pending.empty() && now - lastByte > FrameGap)
                    pending.clear();
                if (pending.empty())
                    firstByte = now;
                pending.insert(pending.end(), buffer, buffer + count);
                lastByte = now;
            }
        }
        for (;;) {
            const int length = frameLength(pending);
            if (length > 0 && int(pending.size()) >= length) {
                const Bytes frame(pending.begin(), pending.begin() + length);
                pending.erase(pending.begin(), pending.begin() + length);
                handleFrame(frame, firstByte);
                firstByte = Clock::now();
                continue;
            }
            if (!pending.empty() && Clock::now() - lastByte > FrameGap) {
                if (length < 0)
                    handleFrame(pending, firstByte);
                else
                    logLine("--", pending);
                pending.clear();
            }
            break;
        }
    }
}

int BusSimulator::frameLength(const Bytes &bytes)
{
    if (bytes.size() < 2)
        return 0;
    switch (bytes[1]) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
        return 8;
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
        return bytes.size() < 7 ? 0 : 9 + bytes[6];
    default:
        return -1;
    }
}

void BusSimulator::handleFrame(const Bytes &frame, Clock::time_point firstByte)
{
    logLine("rx", frame);
    // The request is on the wire until its last byte has arrived.
    if (m_options.wireSpeed > 0)
        sleepUntil(firstByte + byteTime() * frame.size());

    UpsUnit *target = unit(frame[0]);
    if (!target)
        return;

    modbus_set_slave(m_context, target->address());
    modbus_set_socket(m_context, m_requestPipe[0]);
    if (::write(m_requestPipe[1], frame.data(), frame.size()) != ssize_t(frame.size()))
        return;
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive(m_context, request);
    drain(m_requestPipe[0]);
    if (length <= 0) {
        if (m_options.log)
            std::printf("-- unit %d ignores the request: %s\n", target->address(), modbus_strerror(errno));
        return;
    }

    const auto now = Clock::now();
    target->update(now);
    const int firstRegister = (request[2] << 8) | request[3];
    const FaultPlan::Fault fault = m_options.faults.take(target->address(), firstRegister);
    if (fault.kind == FaultPlan::Kind::Silent) {
        if (m_options.log)
            std::printf("-- unit %d silent at %lld\n", target->address(), static_cast<long long>(std::time(nullptr)));
        return;
    }
    if (fault.kind == FaultPlan::Kind::Babble) {
        babble(uint8_t(target->address()), fault.milliseconds < 0 ? 3000 : fault.milliseconds);
        return;
    }

    Bytes reply = answer(*target, request, length, fault);
    switch (fault.kind) {
    case FaultPlan::Kind::Noise: {
        const uint8_t noise = uint8_t(target->address() ^ 0xA5);
        reply.insert(reply.begin(), size_t(fault.bytes < 0 ? 2 : fault.bytes), noise);
        break;
    }
    case FaultPlan::Kind::BadCrc:
        reply.back() ^= 0xFF;
        break;
    case FaultPlan::Kind::Truncate:
        reply.resize(std::min(reply.size(), size_t(fault.bytes < 0 ? 3 : fault.bytes)));
        break;
    case FaultPlan::Kind::Delay:
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.milliseconds < 0 ? 700 : fault.milliseconds));
        break;
    case FaultPlan::Kind::Double: {
        const Bytes once = reply;
        reply.insert(reply.end(), once.begin(), once.end());
        break;
    }
    case FaultPlan::Kind::WrongFunction:
        if (reply.size() >= 4) {
            const uint8_t function = reply[1];
            reply[1] = function == MODBUS_FC_READ_INPUT_REGISTERS    ? MODBUS_FC_READ_HOLDING_REGISTERS
                       : function == MODBUS_FC_READ_HOLDING_REGISTERS ? MODBUS_FC_READ_INPUT_REGISTERS
                                                                      : MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
            resign(reply);
        }
        break;
    case FaultPlan::Kind::BadEcho:
        if (reply.size() == 8 && reply[1] == MODBUS_FC_WRITE_SINGLE_REGISTER) {
            reply[5] ^= 0x01;
            resign(reply);
        }
        break;
    default:
        break;
    }
    send(reply);
}

BusSimulator::Bytes BusSimulator::answer(UpsUnit &unit, const uint8_t *request, int length,
                                         const FaultPlan::Fault &fault)
{
    const int function = request[1];
    const int firstRegister = (request[2] << 8) | request[3];
    const int value = (request[4] << 8) | request[5];
    const bool registerFunction = function == MODBUS_FC_READ_HOLDING_REGISTERS
                                  || function == MODBUS_FC_READ_INPUT_REGISTERS
                                  || function == MODBUS_FC_WRITE_SINGLE_REGISTER
                                  || function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
    const int count = function == MODBUS_FC_WRITE_SINGLE_REGISTER ? 1 : value;

    modbus_set_socket(m_context, m_replyPipe[1]);
    if (registerFunction && !unit.covers(function, firstRegister, count)) {
        modbus_reply_exception(m_context, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    } else if (fault.kind == FaultPlan::Kind::Exception) {
        modbus_reply_exception(m_context, request, unsigned(fault.exceptionCode));
    } else if (fault.kind == FaultPlan::Kind::WrongAddress) {
        // libmodbus answers as the address in the request; a neighbour's address makes the reply foreign.
        Bytes foreign(request, request + length);
        foreign[0] = uint8_t(unit.address() % 247 + 1);
        modbus_reply(m_context, foreign.data(), length, unit.mapping());
    } else if (fault.kind == FaultPlan::Kind::Short && count > 1 && function != MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
        Bytes shorter(request, request + length);
        shorter[5] = uint8_t(count - 1);
        shorter[4] = uint8_t((count - 1) >> 8);
        modbus_reply(m_context, shorter.data(), length, unit.mapping());
    } else {
        modbus_reply(m_context, request, length, unit.mapping());
        if (function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
            unit.written(firstRegister, uint16_t(value), Clock::now());
        } else if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
            for (int i = 0; i < count && 7 + 2 * i + 1 < length; ++i)
                unit.written(firstRegister + i, uint16_t((request[7 + 2 * i] << 8) | request[8 + 2 * i]),
                             Clock::now());
        }
    }
    return drain(m_replyPipe[0]);
}

void BusSimulator::babble(uint8_t address, int milliseconds)
{
    // Bytes keep coming, never the unit's address, so no reply can start in them.
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::uniform_int_distribution<int> byte(0, 255);
    std::mt19937 random(address);
    if (m_options.log)
        std::printf("-- unit %d babbles for %d ms at %lld\n", address, milliseconds,
                    static_cast<long long>(std::time(nullptr)));
    while (Clock::now() < end) {
        uint8_t noise = uint8_t(byte(random));
        if (noise == address)
            noise ^= 0x80;
        if (::write(m_master, &noise, 1) < 0 && errno != EAGAIN && errno != EINTR)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

BusSimulator::Bytes BusSimulator::drain(int fd)
{
    Bytes bytes;
    uint8_t buffer[512];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0)
            break;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

void BusSimulator::send(const Bytes &bytes)
{
    if (bytes.empty())
        return;
    logLine("tx", bytes);
    const auto start = Clock::now();
    for (size_t i = 0; i < bytes.size();) {
        size_t chunk = bytes.size() - i;
        if (m_options.wireSpeed > 0) {
            chunk = 1;
            sleepUntil(start + byteTime() * (i + 1));
        }
        const ssize_t written = ::write(m_master, bytes.data() + i, chunk);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            return;
        }
        i += size_t(written);
    }
}

void BusSimulator::sleepUntil(Clock::time_point when) const
{
    std::this_thread::sleep_until(when);
}

BusSimulator::Clock::duration BusSimulator::byteTime() const
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / m_options.wireSpeed));
}

void BusSimulator::logLine(const char *direction, const Bytes &bytes) const
{
    if (!m_options.log)
        return;
    std::string line = direction;
    char hex[4];
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, " %02x", byte);
        line += hex;
    }
    std::puts(line.c_str());
}

UpsUnit *BusSimulator::unit(int address)
{
    for (const auto &candidate : m_units) {
        if (candidate->address() == address)
            return candidate.get();
    }
    return nullptr;
}
