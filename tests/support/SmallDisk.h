#pragma once

#include <QString>

// A small tmpfs mounted for a test and unmounted after it; not mounted where the machine does not allow it
// (the test skips then).
struct SmallDisk
{
    SmallDisk(const QString &path, const QString &size);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Takes what room is left with a file of its own; returns its path.
    QString fill() const;

    QString path;
    bool mounted = false;
};
