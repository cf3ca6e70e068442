#pragma once

#include "records/LogTableModel.h"

#include <QSignalSpy>

// Loads a log model and waits for its worker; false when it did not end in time.
inline bool loadLog(LogTableModel &model)
{
    QSignalSpy loaded(&model, &LogTableModel::loaded);
    model.load();
    return loaded.wait(30000);
}
