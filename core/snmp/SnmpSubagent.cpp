#include "snmp/SnmpSubagent.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include <sys/select.h>

#include <cstring>

// The subagent's session with the master; net-snmp sets it while connected and clears it when the master goes.
extern "C" netsnmp_session *main_session;

static_assert(sizeof(oid) == sizeof(SnmpSubagent::Oid::value_type), "OIDs are handed to net-snmp as they are");

namespace {

std::atomic<bool> processUsed{false};

// net-snmp's own log goes nowhere: the subagent reports what matters through its signal, and a master that is
// not there would otherwise be logged every ping interval.
int discardLog(int, int, void *, void *)
{
    return 0;
}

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
        snmp_set_var_typed_value(variable, ASN_OBJECT_ID, value.oid.data(), value.oid.size() * sizeof(oid));
        break;
    }
}

} // namespace

// What lives on the subagent's thread: the registrations and the objects they answer from.
class SnmpSubagent::Worker
{
public:
    explicit Worker(const Oid &root)
        : m_root(root)
    {
    }

    void apply(Contexts contexts)
    {
        for (auto registered = m_registrations.begin(); registered != m_registrations.end();) {
            if (contexts.count(registered->first)) {
                ++registered;
                continue;
            }
            unregister(registered->second);
            registered = m_registrations.erase(registered);
        }
        m_contexts = std::move(contexts);
        for (const auto &context : m_contexts) {
            if (m_registrations.count(context.first))
                continue;
            netsnmp_handler_registration *registration = netsnmp_create_handler_registration(
                "vantrel", &Worker::handle, m_root.data(), m_root.size(), HANDLER_CAN_RONLY);
            if (!registration)
                continue;
            registration->handler->myvoid = this;
            registration->contextName = strdup(context.first.constData());
            // net-snmp frees the registration when it refuses it.
            if (netsnmp_register_handler(registration) == MIB_REGISTERED_OK)
                m_registrations.emplace(context.first, registration);
        }
    }

    void unregisterAll()
    {
        for (auto &registered : m_registrations)
            unregister(registered.second);
        m_registrations.clear();
    }

    static void send(const Notification &notification)
    {
        static const oid TrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
        netsnmp_variable_list *variables = nullptr;
        snmp_varlist_add_variable(&variables, TrapOid, OID_LENGTH(TrapOid), ASN_OBJECT_ID,
                                  notification.trap.data(), notification.trap.size() * sizeof(oid));
        for (const auto &binding : notification.bindings) {
            netsnmp_variable_list *variable = snmp_varlist_add_variable(
                &variables, binding.first.data(), binding.first.size(), ASN_NULL, nullptr, 0);
            if (variable)
                setValue(variable, binding.second);
        }
        send_trap_vars_with_context(-1, -1, variables, notification.context.constData());
        snmp_free_varbind(variables);
    }

private:
    // netsnmp_unregister_handler() frees the registration and then still compares its context name: it is
    // given a copy of its own.
    static void unregister(netsnmp_handler_registration *registration)
    {
        const QByteArray context(registration->contextName);
        const Oid root(registration->rootoid, registration->rootoid + registration->rootoid_len);
        unregister_mib_context(const_cast<oid *>(root.data()), root.size(), registration->priority,
                               registration->range_subid, registration->range_ubound, context.constData());
    }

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
            const Oid asked(variable->name, variable->name + variable->name_length);
            switch (info->mode) {
            case MODE_GET: {
                const SnmpObjects::Value *value = objects ? objects->get(asked) : nullptr;
                if (value)
                    setValue(variable, *value);
                else
                    netsnmp_set_request_error(info, request, SNMP_NOSUCHINSTANCE);
                break;
            }
            case MODE_GETNEXT: {
                if (!objects)
                    break;
                Oid found;
                const SnmpObjects::Value *value = request->inclusive ? objects->get(asked) : nullptr;
                if (value)
                    found = asked;
                else
                    value = objects->next(asked, &found);
                // Nothing after it here: the master goes on to the next subtree.
                if (value) {
                    snmp_set_var_objid(variable, found.data(), found.size());
                    setValue(variable, *value);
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

    const Oid m_root;
    Contexts m_contexts;
    std::map<QByteArray, netsnmp_handler_registration *> m_registrations;
};

SnmpSubagent::SnmpSubagent(const QByteArray &name, const Oid &root, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_root(root)
{
}

SnmpSubagent::~SnmpSubagent()
{
    stop();
}

bool SnmpSubagent::start(const QString &socket, QString *error)
{
    if (m_thread.joinable())
        return true;
    if (processUsed.exchange(true)) {
        *error = QCoreApplication::translate("SnmpSubagent", "An SNMP subagent already ran in this program.");
        return false;
    }
    m_socket = socket;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void SnmpSubagent::setPingInterval(int seconds)
{
    m_pingInterval = qBound(MinPingInterval, seconds, MaxPingInterval);
}

void SnmpSubagent::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    m_thread.join();
    m_connected = false;
}

void SnmpSubagent::setContexts(const Contexts &contexts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_contexts = contexts;
    m_contextsChanged = true;
}

void SnmpSubagent::notify(const Notification &notification)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifications.push_back(notification);
    while (m_notifications.size() > std::size_t(MaxQueuedNotifications))
        m_notifications.pop_front();
}

void SnmpSubagent::run()
{
    snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, discardLog, nullptr);
    snmp_enable_calllog();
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

    Worker worker(m_root);
    bool told = false;
    while (!m_stopping) {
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
        if (connected) {
            for (const Notification &notification : notifications) {
                Worker::send(notification);
                ++m_sent;
            }
        }

        int descriptors = 0;
        int block = 0;
        fd_set readable;
        FD_ZERO(&readable);
        timeval timeout{0, LoopInterval * 1000};
        snmp_select_info(&descriptors, &readable, &timeout, &block);
        if (block || timeout.tv_sec > 0 || timeout.tv_usec > LoopInterval * 1000)
            timeout = {0, LoopInterval * 1000};
        const int ready = select(descriptors, &readable, nullptr, nullptr, &timeout);
        if (ready > 0)
            snmp_read(&readable);
        else if (ready == 0)
            snmp_timeout();
        run_alarms();
        netsnmp_check_outstanding_agent_requests();
    }
    worker.unregisterAll();
    snmp_shutdown(m_name.constData());
}
