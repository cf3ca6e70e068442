#pragma once

#include <QObject>
#include <QPair>

#include <functional>

// Starts work from the event loop while a 10 ms timer watches it, until the work calls its done function;
// returns the worst lateness of the timer in ms and the work's duration in s. The work's connections go with
// scope.
using StallWork = std::function<void(QObject *scope, const std::function<void()> &done)>;
QPair<double, double> watchStalls(const StallWork &work);
