#include "BusSimulator.h"
#include "SimOptions.h"

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    SimOptions options;
    std::string message;
    if (!options.parse(argc, argv, &message)) {
        const bool help = message == SimOptions::usage();
        std::fputs(message.c_str(), help ? stdout : stderr);
        if (!help)
            std::fputc('\n', stderr);
        return help ? 0 : 2;
    }

    struct sigaction action{};
    action.sa_handler = requestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A client that went away is seen by its socket's error, not by a signal that ends the bus.
    std::signal(SIGPIPE, SIG_IGN);
    // A test that dies must not leave its bus behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    setvbuf(stdout, nullptr, _IOLBF, 0);
    BusSimulator bus(options);
    if (!bus.start(&message)) {
        std::fprintf(stderr, "vantrel-upssim: %s\n", message.c_str());
        return 1;
    }
    std::printf("%s\n", bus.portPath().c_str());
    for (const std::string &name : {bus.tcpRtuName(), bus.modbusTcpName()}) {
        if (!name.empty())
            std::printf("%s\n", name.c_str());
    }
    bus.run(stopRequested);
    return 0;
}
