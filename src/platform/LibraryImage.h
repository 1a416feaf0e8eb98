#pragma once

#include <QByteArray>
#include <QString>

namespace kaldoria::platform {

// A shared library loaded from its bytes (a resource of the program file) instead of from a
// file of its own, so that the library can only ever be the one built with the program. It
// stays loaded until the process ends.
class LibraryImage {
public:
    // Loads `image`; `name` labels it in messages. On failure isLoaded() is false and
    // error() says why (a library it needs is missing, the bytes are not a library, ...).
    LibraryImage(const QByteArray& image, const QString& name);

    bool isLoaded() const { return m_handle != nullptr; }
    const QString& error() const { return m_error; }

    // The address of the exported symbol `symbol`, or null (error() then says why).
    void* resolve(const char* symbol);

private:
    void* m_handle = nullptr;
    QString m_error;
};

} // namespace kaldoria::platform
