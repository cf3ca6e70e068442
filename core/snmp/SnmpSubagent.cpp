/*
 * Answers SNMP reads from prepared object sets and passes notifications to the master agent, all
 * from one thread that runs net-snmp. The owner's calls leave contexts and notifications behind a
 * mutex; run() collects them once a round, has Worker match the registrations to the contexts,
 * sends what is queued and then waits briefly for net-snmp's sockets and timers. Requests come
 * back in through Worker::handle(), which looks up the objects by context name. Refusals by the
 * master are learnt from net-snmp's log between two callbacks, and reach the owner as queued
 * signals. Worker must unregister before snmp_shutdown().
 */
#include "snmp/SnmpSubagent.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>
#include <net-snmp/agent/agent_callbacks.h>

#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

// The subagent's session with the master; net-snmp sets it while connected and clears it when the master goes.
extern "C" netsnmp_session *main_session;
// net-snmp's AgentX client (agentx/client.h, not installed): a Register PDU, answered before it returns; 1 when
// the master took it.
extern "C" int agentx_register(netsnmp_session *session, oid *start, size_t length, int priority, int rangeSubid,
                               oid rangeUbound, int timeout, u_char flags, const char *context);

static_assert(sizeof(oid) == sizeof(SnmpSubagent::Oid::value_type), "OIDs are handed to net-snmp as they are");

namespace {

// Set by the first start() and not cleared by stop(), so a later start() fails even when the
// earlier subagent has ended.
std::atomic<bool> processUsed{false};

// The AgentX error of the registration under way, as net-snmp logs it ("registering pdu failed: 263!"); all
// on the subagent's thread.
int registrationError = 0;
// True only while a registration of the main root is being asked for, so that the same log message
// about one of the further roots is not taken for it.
bool registering = false;

// net-snmp's own log goes nowhere: the subagent reports what matters through its signals, and a master that is
// not there would otherwise be logged every ping interval. Only a refused registration is taken from it, as
// net-snmp tells it no other way.
int readLog(int, int, void *serverArgument, void *)
{
    const auto *message = static_cast<const snmp_log_message *>(serverArgument);
    // The length compared leaves out the terminating null, making this a prefix match. For
    // "registering pdu failed: 263!" atoi() then starts at "263!" and stops at the exclamation
    // mark, giving 263.
    static const char Refused[] = "registering pdu failed: ";
    if (registering && message && message->msg && std::strncmp(message->msg, Refused, sizeof Refused - 1) == 0)
        registrationError = std::atoi(message->msg + sizeof Refused - 1);
    return 0;
}

// AgentX's duplicateRegistration (RFC 2741, 6.2.16): another subagent holds the subtree in that context.
constexpr int DuplicateRegistration = 263;

// Gives the variable its type and a copy of the value; the size passed along must be that of the C
// type net-snmp expects for the ASN type.
void setValue(netsnmp_variable_list *variable, const SnmpObjects::Value &value)
{
    using Type = SnmpObjects::Value::Type;
    switch (value.type) {
    case Type::Integer: {
        const long number = long(value.number);
        snmp_set_var_typed_value(variable, ASN_INTEGER, &number, sizeof number);
        break;
    }
    case Type::Gauge:
    case Type::Counter:
    // With 4294967301, which is 2^32 + 5, a counter becomes 5 while a gauge or time ticks become
    // 4294967295. With -1 a gauge becomes 0.
    case Type::TimeTicks: {
        // 32-bit types: a counter wraps, a gauge and time ticks stay at their top.
        const u_long number = value.type == Type::Counter ? u_long(value.number) & 0xFFFFFFFFUL
                              : value.number < 0         ? 0
                                                         : u_long(std::min<long long>(value.number, 0xFFFFFFFFLL));
        const u_char type = value.type == Type::Gauge ? ASN_GAUGE
                            : value.type == Type::Counter ? ASN_COUNTER
                                                          : ASN_TIMETICKS;
        snmp_set_var_typed_value(variable, type, &number, sizeof number);
        break;
    }
    case Type::OctetString:
        snmp_set_var_typed_value(variable, ASN_OCTET_STR, value.text.constData(), size_t(value.text.size()));
        break;
    case Type::ObjectId:
        // The length is in bytes, not in sub-identifiers: nine of them are 72 bytes where oid
        // takes eight.
        snmp_set_var_typed_value(variable, ASN_OBJECT_ID, value.oid.data(), value.oid.size() * sizeof(oid));
        break;
    }
}

} // namespace

// What lives on the subagent's thread: the registrations and the objects they answer from.
class SnmpSubagent::Worker
{
public:
    // net-snmp keeps this pointer as the callbacks' argument, and makeRegistration() stores it in
    // the handlers, so the worker must stay where it is until unregisterAll() has run.
    Worker(const Oid &root, const std::vector<Oid> &moreRoots, const std::function<long long()> &uptime)
        : m_root(root)
        , m_moreRoots(moreRoots)
        , m_uptime(uptime)
    {
        // Around net-snmp's own AgentX callback, whatever order it was registered in: the first learns which
        // registration is under way, the last what the master answered.
        netsnmp_register_callback(SNMP_CALLBACK_APPLICATION, SNMPD_CALLBACK_REGISTER_OID, &Worker::beforeRegistration,
                                  this, NETSNMP_CALLBACK_HIGHEST_PRIORITY);
        netsnmp_register_callback(SNMP_CALLBACK_APPLICATION, SNMPD_CALLBACK_REGISTER_OID, &Worker::afterRegistration,
                                  this, NETSNMP_CALLBACK_LOWEST_PRIORITY);
    }

    // Contexts the master refused since the last call, and refused ones it took since.
    std::vector<QByteArray> takeRefused() { return std::exchange(m_newlyRefused, {}); }
    std::vector<QByteArray> takeTaken() { return std::exchange(m_newlyTaken, {}); }

    // Asks the master again for the contexts it refused that are still served: the other subagent may have gone.
    void retryRefused()
    {
        // Without a session there is nobody to ask; the refused contexts stay in the set for a
        // later call.
        if (!main_session)
            return;
        for (auto refused = m_refused.begin(); refused != m_refused.end();) {
            const auto registered = m_registrations.find(*refused);
            // A refused context that is no longer served keeps its entry, since apply() needs it
            // to know that the registration must not be undone.
            if (!m_contexts.count(*refused) || registered == m_registrations.end()) {
                ++refused;
                continue;
            }
            // The registration still exists in net-snmp here, so only the Register PDU is sent
            // again, with the same priority and range. Going through netsnmp_register_handler()
            // would register it locally a second time.
            netsnmp_handler_registration *r = registered->second;
            registering = true;
            const int taken = agentx_register(main_session, r->rootoid, r->rootoid_len, r->priority, r->range_subid,
                                              r->range_ubound, r->timeout, 0, r->contextName);
            registering = false;
            if (taken == 1) {
                // The further roots follow once the main root is had. Their results are not looked
                // at: whether a context counts as refused depends on the main root alone.
                for (netsnmp_handler_registration *more : m_moreRegistrations[*refused])
                    agentx_register(main_session, more->rootoid, more->rootoid_len, more->priority, more->range_subid,
                                    more->range_ubound, more->timeout, 0, more->contextName);
                m_newlyTaken.push_back(*refused);
                refused = m_refused.erase(refused);
            } else {
                ++refused;
            }
        }
    }

    // Drops what is no longer served before registering what is new. A context in both the old and
    // the new set keeps its registration and merely gets new objects, so an update of values costs
    // no traffic with the master.
    void apply(Contexts contexts)
    {
        for (auto registered = m_registrations.begin(); registered != m_registrations.end();) {
            // A context the master refused stays registered here, answering nothing: unregistering it would have
            // the master drop the other subagent's registration of it.
            if (contexts.count(registered->first) || m_refused.count(registered->first)) {
                ++registered;
                continue;
            }
            for (netsnmp_handler_registration *more : m_moreRegistrations[registered->first])
                unregister(more);
            m_moreRegistrations.erase(registered->first);
            unregister(registered->second);
            registered = m_registrations.erase(registered);
        }
        // Swapped in before the new registrations are made, so that handle() finds the objects as
        // soon as a request can arrive.
        m_contexts = std::move(contexts);
        for (const auto &context : m_contexts) {
            if (m_registrations.count(context.first))
                continue;
            netsnmp_handler_registration *registration = makeRegistration(m_root, context.first);
            // net-snmp frees the registration when it refuses it.
            if (!registration || netsnmp_register_handler(registration) != MIB_REGISTERED_OK)
                continue;
            // Kept even when the master refused the context: afterRegistration() has then already
            // put it in m_refused, and retryRefused() needs the registration to ask again.
            m_registrations.emplace(context.first, registration);
            for (const Oid &root : m_moreRoots) {
                netsnmp_handler_registration *more = makeRegistration(root, context.first);
                if (more && netsnmp_register_handler(more) == MIB_REGISTERED_OK)
                    m_moreRegistrations[context.first].push_back(more);
            }
        }
    }

    // Before net-snmp shuts down: it frees its callbacks then.
    void unregisterAll()
    {
        // Refused contexts are passed over for the reason given in apply(): unregistering them
        // would take away the other subagent's registration.
        for (auto &registered : m_registrations) {
            if (m_refused.count(registered.first))
                continue;
            for (netsnmp_handler_registration *more : m_moreRegistrations[registered.first])
                unregister(more);
            unregister(registered.second);
        }
        // The pointers are dead once net-snmp has freed the registrations, so the maps are emptied
        // with them.
        m_registrations.clear();
        m_moreRegistrations.clear();
        snmp_unregister_callback(SNMP_CALLBACK_APPLICATION, SNMPD_CALLBACK_REGISTER_OID, &Worker::beforeRegistration,
                                 this, 1);
        snmp_unregister_callback(SNMP_CALLBACK_APPLICATION, SNMPD_CALLBACK_REGISTER_OID, &Worker::afterRegistration,
                                 this, 1);
    }

    static void send(const Notification &notification)
    {
        // snmpTrapOID.0, the variable that tells the receiver which notification this is; it comes
        // ahead of the bindings.
        static const oid TrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
        netsnmp_variable_list *variables = nullptr;
        snmp_varlist_add_variable(&variables, TrapOid, OID_LENGTH(TrapOid), ASN_OBJECT_ID,
                                  notification.trap.data(), notification.trap.size() * sizeof(oid));
        for (const auto &binding : notification.bindings) {
            // Added as a null first and typed by setValue() afterwards, so bindings and answers
            // share one conversion. A binding net-snmp cannot add is left out and the rest still
            // goes.
            netsnmp_variable_list *variable = snmp_varlist_add_variable(
                &variables, binding.first.data(), binding.first.size(), ASN_NULL, nullptr, 0);
            if (variable)
                setValue(variable, binding.second);
        }
        // Both numbers at -1 make net-snmp take the notification's identity from the variables
        // instead of from an SNMPv1 trap number. The list stays ours and is freed below.
        send_trap_vars_with_context(-1, -1, variables, notification.context.constData());
        snmp_free_varbind(variables);
    }

private:
    // Returns a registration not yet known to net-snmp's tree, or null. The root is copied by
    // net-snmp, which is why the const_cast does no harm.
    netsnmp_handler_registration *makeRegistration(const Oid &root, const QByteArray &context)
    {
        netsnmp_handler_registration *registration = netsnmp_create_handler_registration(
            "vantrel", &Worker::handle, const_cast<oid *>(root.data()), root.size(), HANDLER_CAN_RONLY);
        if (!registration)
            return nullptr;
        // handle() is static and finds its worker through this pointer.
        registration->handler->myvoid = this;
        // Must come from malloc, as net-snmp frees the name together with the registration.
        registration->contextName = strdup(context.constData());
        return registration;
    }

    // Matches the main root in a named context and nothing else, so the further roots and
    // net-snmp's own registrations do not touch the refusal state. The lengths are compared first,
    // which keeps std::equal within the name.
    bool isOurs(const register_parameters *parameters) const
    {
        return parameters && parameters->contextName && parameters->namelen == m_root.size()
               && std::equal(m_root.begin(), m_root.end(), parameters->name);
    }

    static int beforeRegistration(int, int, void *serverArgument, void *clientArgument)
    {
        auto *worker = static_cast<Worker *>(clientArgument);
        if (worker->isOurs(static_cast<const register_parameters *>(serverArgument))) {
            registering = true;
            // Cleared for each registration, or the error of an earlier one would be read as the
            // answer to this one.
            registrationError = 0;
        }
        return SNMPERR_SUCCESS;
    }

    // Also runs when net-snmp registers everything again after a reconnection, so a context can
    // move between refused and taken without apply() being called.
    static int afterRegistration(int, int, void *serverArgument, void *clientArgument)
    {
        auto *worker = static_cast<Worker *>(clientArgument);
        const auto *parameters = static_cast<const register_parameters *>(serverArgument);
        if (!worker->isOurs(parameters) || !registering)
            return SNMPERR_SUCCESS;
        registering = false;
        // Without a master nothing was asked; it is asked again when one comes.
        if (!main_session)
            return SNMPERR_SUCCESS;
        // Only changes are recorded. A first 263 puts the context in m_refused and m_newlyRefused,
        // a second 263 adds nothing, and a later registration without that error removes it and
        // reports it as taken.
        const QByteArray context(parameters->contextName);
        const bool refused = registrationError == DuplicateRegistration;
        if (refused && worker->m_refused.insert(context).second)
            worker->m_newlyRefused.push_back(context);
        else if (!refused && worker->m_refused.erase(context))
            worker->m_newlyTaken.push_back(context);
        return SNMPERR_SUCCESS;
    }

    // netsnmp_unregister_handler() frees the registration and then still compares its context name: it is
    // given a copy of its own.
    static void unregister(netsnmp_handler_registration *registration)
    {
        const QByteArray context(registration->contextName);
        const Oid root(registration->rootoid, registration->rootoid + registration->rootoid_len);
        unregister_mib_context(const_cast<oid *>(root.data()), root.size(), registration->priority,
                               registration->range_subid, registration->range_ubound, context.constData());
    }

    // Called by net-snmp for the requests on one registration. The objects are looked up by
    // context name each time rather than stored in the handler, which is what lets apply() replace
    // them under a standing registration.
    static int handle(netsnmp_mib_handler *handler, netsnmp_handler_registration *registration,
                      netsnmp_agent_request_info *info, netsnmp_request_info *requests)
    {
        auto *worker = static_cast<Worker *>(handler->myvoid);
        const auto context = worker->m_contexts.find(QByteArray(registration->contextName));
        const SnmpObjects *objects = context == worker->m_contexts.end() ? nullptr : context->second.get();
        for (netsnmp_request_info *request = requests; request; request = request->next) {
            if (request->processed)
                continue;
            netsnmp_variable_list *variable = request->requestvb;
            // A copy, because a GETNEXT answer overwrites the variable's name.
            const Oid asked(variable->name, variable->name + variable->name_length);
            switch (info->mode) {
            case MODE_GET: {
                const SnmpObjects::Value *value = objects ? objects->get(asked) : nullptr;
                if (value)
                    worker->answer(variable, asked, *value);
                else
                    netsnmp_set_request_error(info, request, SNMP_NOSUCHINSTANCE);
                break;
            }
            case MODE_GETNEXT: {
                // Left unanswered without an error, so that the walk can go on past this
                // registration.
                if (!objects)
                    break;
                Oid found;
                // An inclusive request accepts the asked OID itself as the answer; otherwise the
                // search starts strictly after it.
                const SnmpObjects::Value *value = request->inclusive ? objects->get(asked) : nullptr;
                if (value)
                    found = asked;
                else
                    value = objects->next(asked, &found);
                // Nothing after it in this registration's subtree: the master goes on to the next one.
                const bool inside = value && found.size() >= registration->rootoid_len
                                    && std::equal(registration->rootoid, registration->rootoid + registration->rootoid_len,
                                                  found.begin());
                // One object set holds all the roots of a context, so next() can run into another
                // root. With roots 1.3.6.1.2.1.1 and 1.3.6.1.2.1.33, a request in the first may
                // find 1.3.6.1.2.1.33.1.0; its seventh number is 33 and not 1, so it is not
                // answered here.
                if (inside) {
                    snmp_set_var_objid(variable, found.data(), found.size());
                    worker->answer(variable, found, *value);
                }
                break;
            }
            default:
                netsnmp_set_request_error(info, request, SNMP_ERR_NOTWRITABLE);
                break;
            }
        }
        return SNMP_ERR_NOERROR;
    }

    // sysUpTime from the owner's clock, every other object as it is held.
    void answer(netsnmp_variable_list *variable, const Oid &oid, const SnmpObjects::Value &value) const
    {
        if (m_uptime && oid == SysUpTime())
            setValue(variable, SnmpObjects::Value::Number(m_uptime(), SnmpObjects::Value::Type::TimeTicks));
        else
            setValue(variable, value);
    }

    const Oid m_root;
    const std::vector<Oid> m_moreRoots;
    const std::function<long long()> m_uptime;
    // The objects as of the last apply(); the shared pointers keep them alive while requests are
    // answered, whatever the owner does with its own.
    Contexts m_contexts;
    // The main root's registration for each context. net-snmp owns these, so they are ended
    // through unregister() and not deleted.
    std::map<QByteArray, netsnmp_handler_registration *> m_registrations;
    std::map<QByteArray, std::vector<netsnmp_handler_registration *>> m_moreRegistrations;
    // Registered here, refused by the master: another subagent serves them there.
    std::set<QByteArray> m_refused;
    // Changes since the last takeRefused() and takeTaken(), which hand them over and leave the
    // lists empty.
    std::vector<QByteArray> m_newlyRefused;
    std::vector<QByteArray> m_newlyTaken;
};

SnmpSubagent::SnmpSubagent(const QByteArray &name, const Oid &root, QObject *parent)
    : SnmpSubagent(name, root, {}, parent)
{
}

SnmpSubagent::SnmpSubagent(const QByteArray &name, const Oid &root, const std::vector<Oid> &moreRoots, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_root(root)
    , m_moreRoots(moreRoots)
{
}

const SnmpSubagent::Oid &SnmpSubagent::SysUpTime()
{
    static const Oid oid = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    return oid;
}

SnmpSubagent::~SnmpSubagent()
{
    // The thread uses this object's members and must have ended before they go; destroying a
    // joinable std::thread would also terminate the program.
    stop();
}

bool SnmpSubagent::start(const QString &socket, QString *error)
{
    // Tested ahead of the process flag, so that calling start() on a running subagent succeeds
    // without doing anything.
    if (m_thread.joinable())
        return true;
    // Testing and setting in one step lets just one of two simultaneous callers through. On
    // failure error is written to, so it must not be null.
    if (processUsed.exchange(true)) {
        *error = QCoreApplication::translate("SnmpSubagent", "An SNMP subagent already ran in this program.");
        return false;
    }
    // Written before the thread exists, which is why run() may read it without the mutex.
    m_socket = socket;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void SnmpSubagent::setPingInterval(int seconds)
{
    m_pingInterval = qBound(MinPingInterval, seconds, MaxPingInterval);
}

// Waits for the round under way to finish. It must not be called on the subagent's own thread, for
// instance from the uptime function, as a thread cannot join itself. isConnected() turns false
// without connectionChanged() being emitted.
void SnmpSubagent::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    m_thread.join();
    m_connected = false;
}

// Replaces the whole set. Of several calls within one round only the last is applied. The map is
// copied but the objects are shared with the thread, so they must not be changed afterwards.
void SnmpSubagent::setContexts(const Contexts &contexts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_contexts = contexts;
    m_contextsChanged = true;
}

void SnmpSubagent::notify(const Notification &notification)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Added first and trimmed after: with 256 waiting, the 257th pushes out the oldest.
    m_notifications.push_back(notification);
    while (m_notifications.size() > std::size_t(MaxQueuedNotifications))
        m_notifications.pop_front();
}

// Runs on the subagent's thread. The queued calls emit the signals on the thread this object lives
// in, which needs a running event loop, and are discarded if the object is destroyed first.
void SnmpSubagent::tellRegistrations(const std::vector<QByteArray> &refused, const std::vector<QByteArray> &taken)
{
    const auto list = [](const std::vector<QByteArray> &contexts) {
        QList<QByteArray> names;
        for (const QByteArray &context : contexts)
            names << context;
        return names;
    };
    if (!refused.empty()) {
        QMetaObject::invokeMethod(
            this, [this, names = list(refused)] { emit registrationsRefused(names); }, Qt::QueuedConnection);
    }
    if (!taken.empty()) {
        QMetaObject::invokeMethod(
            this, [this, names = list(taken)] { emit registrationsTaken(names); }, Qt::QueuedConnection);
    }
}

// The settings come before init_agent() and init_snmp(), which act on them; the log callback is
// first of all, so that it also receives what those two log.
void SnmpSubagent::run()
{
    snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, readLog, nullptr);
    snmp_enable_calllog();
    // Role 1 makes this an AgentX subagent; otherwise net-snmp would set itself up as a master
    // agent.
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 1);
    if (!m_socket.isEmpty())
        netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_X_SOCKET, m_socket.toLocal8Bit().constData());
    // No SIGALRM in a threaded program: the loop below runs net-snmp's timers itself.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_ALARM_DONT_USE_SIG, 1);
    // A subagent keeps no state of its own between runs.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_agent(m_name.constData());
    // init_agent() sets its own default (15 s) over an earlier value; init_snmp() connects and arms the retries.
    netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_PING_INTERVAL, m_pingInterval);
    init_snmp(m_name.constData());

    Worker worker(m_root, m_moreRoots, m_uptime);
    // m_connected starts out false, so without this flag a master missing from the beginning would
    // not be reported.
    bool told = false;
    auto nextRetry = std::chrono::steady_clock::now() + std::chrono::seconds(m_pingInterval);
    while (!m_stopping) {
        // Filled under the lock and used after it, so the owner waits for a copy at most and not
        // for net-snmp.
        Contexts contexts;
        bool contextsChanged = false;
        std::deque<Notification> notifications;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_contextsChanged) {
                contexts = m_contexts;
                contextsChanged = true;
                m_contextsChanged = false;
            }
            notifications.swap(m_notifications);
        }
        if (contextsChanged)
            worker.apply(std::move(contexts));

        const bool connected = main_session != nullptr;
        if (!told || connected != m_connected.load()) {
            told = true;
            m_connected = connected;
            QMetaObject::invokeMethod(
                this, [this, connected] { emit connectionChanged(connected); }, Qt::QueuedConnection);
        }
        // Notifications taken from the queue while there is no master go out of scope unsent at
        // the end of the round.
        if (connected) {
            for (const Notification &notification : notifications) {
                Worker::send(notification);
                // Counts what was handed to net-snmp, not what a manager received.
                ++m_sent;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextRetry) {
                worker.retryRefused();
                nextRetry = now + std::chrono::seconds(m_pingInterval);
            }
        }
        // Covers apply() and retryRefused() above, and also registrations repeated during the
        // previous round's net-snmp calls below.
        tellRegistrations(worker.takeRefused(), worker.takeTaken());

        int descriptors = 0;
        int block = 0;
        fd_set readable;
        FD_ZERO(&readable);
        timeval timeout{0, LoopInterval * 1000};
        snmp_select_info(&descriptors, &readable, &timeout, &block);
        // Caps the wait at 100 * 1000 microseconds, a tenth of a second, so that stop() and newly
        // handed over work are noticed even when net-snmp has no timer due or a distant one.
        if (block || timeout.tv_sec > 0 || timeout.tv_usec > LoopInterval * 1000)
            timeout = {0, LoopInterval * 1000};
        // A negative result, such as an interrupted wait, leaves the set unusable: neither branch
        // runs and the next round builds a new one.
        const int ready = select(descriptors, &readable, nullptr, nullptr, &timeout);
        if (ready > 0)
            snmp_read(&readable);
        else if (ready == 0)
            snmp_timeout();
        // Pings and reconnection attempts are net-snmp alarms; with SIGALRM turned off they happen
        // only through this call.
        run_alarms();
        netsnmp_check_outstanding_agent_requests();
    }
    // While the session is still open, so that the master can be told of each removal. The worker
    // itself outlives snmp_shutdown(), its callbacks already removed.
    worker.unregisterAll();
    snmp_shutdown(m_name.constData());
}
