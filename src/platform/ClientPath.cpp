#include "platform/ClientPath.h"

#include "platform/NativePath.h"

namespace kaldoria::platform {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// "..", and the forms Windows reads as "..": dots followed by blanks or more dots.
bool isParentComponent(const QString& component) {
    QString bare = component;
    while (bare.endsWith(QLatin1Char(' ')))
        bare.chop(1);
    if (bare.size() < 2)
        return false;
    for (QChar c : bare) {
        if (c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

QStringList ClientPath::components(const QString& name) {
    QStringList parts;
    QString current;
    const auto endComponent = [&] {
        // "." names the folder it stands in: "\.\updater\x" is "updater\x".
        if (!current.isEmpty() && current != QStringLiteral("."))
            parts.append(current);
        current.clear();
    };
    for (QChar c : name) {
        if (isSeparator(c))
            endComponent();
        else
            current.append(c);
    }
    endComponent();
    return parts;
}

bool ClientPath::isConfined(const QString& name) {
    if (name.startsWith(QLatin1Char('/')))
        return false;
    if (name.size() >= 2 && isSeparator(name.at(0)) && isSeparator(name.at(1)))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    // A name must name a file: not the client folder itself, nor a folder by "." at its end.
    if (name.endsWith(QLatin1Char('.')) && (name.size() == 1 || isSeparator(name.at(name.size() - 2))))
        return false;
    const QStringList parts = components(name);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        if (isParentComponent(part))
            return false;
    }
    return true;
}

QString ClientPath::resolve(const QString& root, const QString& name) {
    return nativePath(root + QLatin1Char('/') + components(name).join(QLatin1Char('/')));
}

} // namespace kaldoria::platform
