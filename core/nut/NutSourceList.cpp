#include "nut/NutSourceList.h"

NutSourceList::NutSourceList(const QVector<NutDataSource *> &sources)
    : m_sources(sources)
{
}

NutDataSource *NutSourceList::sourceOf(const QString &ups) const
{
    for (NutDataSource *source : m_sources) {
        if (source->hasUps(ups))
            return source;
    }
    return nullptr;
}

QStringList NutSourceList::upsNames() const
{
    QStringList names;
    for (const NutDataSource *source : m_sources)
        names += source->upsNames();
    return names;
}

QString NutSourceList::description(const QString &ups) const
{
    const NutDataSource *source = sourceOf(ups);
    return source ? source->description(ups) : QString();
}

NutDataSource::Availability NutSourceList::availability(const QString &ups) const
{
    const NutDataSource *source = sourceOf(ups);
    return source ? source->availability(ups) : Availability::NotConnected;
}

QVector<NutDataSource::Variable> NutSourceList::variables(const QString &ups) const
{
    const NutDataSource *source = sourceOf(ups);
    return source ? source->variables(ups) : QVector<Variable>();
}

QString NutSourceList::variableDescription(const QString &variable) const
{
    // The sources describe the same variables alike.
    return m_sources.isEmpty() ? NutDataSource::variableDescription(variable)
                               : m_sources.first()->variableDescription(variable);
}

QStringList NutSourceList::instantCommands(const QString &ups) const
{
    const NutDataSource *source = sourceOf(ups);
    return source ? source->instantCommands(ups) : QStringList();
}

QString NutSourceList::commandDescription(const QString &command) const
{
    return m_sources.isEmpty() ? NutDataSource::commandDescription(command)
                               : m_sources.first()->commandDescription(command);
}

void NutSourceList::runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                                      const Client &client, const CommandDone &done)
{
    if (NutDataSource *source = sourceOf(ups))
        source->runInstantCommand(ups, command, parameter, client, done);
    else
        done(CommandResult::Failed, QStringLiteral("unknown unit"));
}
