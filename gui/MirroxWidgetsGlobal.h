#pragma once

#include <QtCore/qglobal.h>

#if defined(MIRROXWIDGETS_LIBRARY)
#define MIRROXWIDGETS_EXPORT Q_DECL_EXPORT
#else
#define MIRROXWIDGETS_EXPORT Q_DECL_IMPORT
#endif
