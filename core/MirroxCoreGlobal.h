#pragma once

#include <QtCore/qglobal.h>

#if defined(MIRROXCORE_LIBRARY)
#define MIRROXCORE_EXPORT Q_DECL_EXPORT
#else
#define MIRROXCORE_EXPORT Q_DECL_IMPORT
#endif
