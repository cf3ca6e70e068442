#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the operator before something that switches power or changes a device's settings. Pages hold one;
// tests give them their own answer instead of a modal dialog.
using Confirmation = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;

namespace Confirm {

// A question box with "Yes" and "Cancel", "Cancel" the default.
bool askOperator(QWidget *parent, const QString &title, const QString &text);

} // namespace Confirm
