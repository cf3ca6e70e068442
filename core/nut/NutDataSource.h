#pragma once

#include "MirroxCoreGlobal.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What a Network UPS Tools server serves: the units, their variables and their instant commands. The server
// asks for everything when a client does, so the answers are always the latest readings.
class MIRROXCORE_EXPORT NutDataSource
{
public:
    enum class Availability { Fresh, Stale, NotConnected };

    struct Variable
    {
        QString name;
        QString value;
        bool isNumber = true;
    };

    enum class CommandResult { Done, Failed, InvalidArgument };
    // Called once with the outcome of an instant command, and why it failed.
    using CommandDone = std::function<void(CommandResult result, const QString &reason)>;

    // Who sent an instant command: the user it logged in as, and where from.
    struct Client
    {
        QString user;
        QString peer;
    };

    virtual ~NutDataSource();

    virtual QStringList upsNames() const = 0;
    virtual QString description(const QString &ups) const = 0;
    // Whether the unit's readings can be served; what variables() gives is only sent while they are fresh.
    virtual Availability availability(const QString &ups) const = 0;
    virtual QVector<Variable> variables(const QString &ups) const = 0;
    virtual QString variableDescription(const QString &variable) const;
    virtual QStringList instantCommands(const QString &ups) const = 0;
    virtual QString commandDescription(const QString &command) const;
    // Sends the command to the unit; parameter is empty when the client gave none. An unusable parameter is
    // told through done before anything is sent.
    virtual void runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                                   const Client &client, const CommandDone &done) = 0;

    bool hasUps(const QString &ups) const { return upsNames().contains(ups); }
};
