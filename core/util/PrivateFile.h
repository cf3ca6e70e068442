#pragma once

#include "MirroxCoreGlobal.h"

#include <QString>

// Files whose contents other users of the machine have no business reading (password digests, the logs): made
// with a fixed mode whatever the process's umask. A file already there keeps the mode its owner gave it.
class MIRROXCORE_EXPORT PrivateFile
{
public:
    // rw------- for password digests; rw-r----- for logs a group of operators may read.
    static constexpr unsigned OwnerOnly = 0600;
    static constexpr unsigned OwnerAndGroup = 0640;

    // Creates the file, empty, with the mode when it does not exist; false when it is not there afterwards.
    static bool Ensure(const QString &path, unsigned mode);
    // The file's mode, without the type bits; -1 when it cannot be read.
    static int ModeOf(const QString &path);
};
