#pragma once

#include "nut/NutDataSource.h"

#include <QVector>

// Several sources served as one: each unit is asked of the source that names it. The names must differ between
// the sources (a prefix each, as the buses of one service have); the list does not own them.
class MIRROXCORE_EXPORT NutSourceList : public NutDataSource
{
public:
    explicit NutSourceList(const QVector<NutDataSource *> &sources);

    QStringList upsNames() const override;
    QString description(const QString &ups) const override;
    Availability availability(const QString &ups) const override;
    QVector<Variable> variables(const QString &ups) const override;
    QString variableDescription(const QString &variable) const override;
    QStringList instantCommands(const QString &ups) const override;
    QString commandDescription(const QString &command) const override;
    void runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                           const Client &client, const CommandDone &done) override;

private:
    NutDataSource *sourceOf(const QString &ups) const;

    QVector<NutDataSource *> m_sources;
};
