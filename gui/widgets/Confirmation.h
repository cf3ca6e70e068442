#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QString>

#include <functional>

class QWidget;

// Asks the operator before something that switches power, changes a device's settings or edits the device
// list. Widgets hold one; tests give them their own answer instead of a modal dialog.
using Confirmation = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;

namespace Confirm {

// A question box with "Yes" and "Cancel", "Cancel" the default.
MIRROXWIDGETS_EXPORT bool askOperator(QWidget *parent, const QString &title, const QString &text);

} // namespace Confirm
