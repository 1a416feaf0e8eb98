#pragma once

#include <QLoggingCategory>

// Log lines of the unpacking code (refused archive entries, library load problems). They
// are warnings on Qt's default message output (standard error); the program installs no
// message handler, so they do not reach its debug log.
Q_DECLARE_LOGGING_CATEGORY(lcUnpack)
