#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kaldoria::pack {

// Warnings about a configuration text before it is packed: every update server address
// ("url" in section "updateservers") that does not end with "/", and every one whose path the
// launcher encodes before sending it (a blank, a non-ASCII letter). The launcher adds the "/"
// and encodes the path itself, but the operator should know that the text does not say what is
// asked of the server.
// Each warning names `file` and the line.
QStringList checkConfigText(const QString& file, const QByteArray& text);

} // namespace kaldoria::pack
