#include "nut/NutDataSource.h"

NutDataSource::~NutDataSource() = default;

QString NutDataSource::variableDescription(const QString &variable) const
{
    Q_UNUSED(variable)
    return QString();
}

QString NutDataSource::commandDescription(const QString &command) const
{
    Q_UNUSED(command)
    return QString();
}
