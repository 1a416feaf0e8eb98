#pragma once

#include <QString>

namespace kaldoria::net {

// A client-relative file name made fit for the path of an address: every segment is
// percent-encoded from its UTF-8 bytes, all but the unreserved characters A-Z a-z 0-9 - . _ ~
// written as "%XX" in upper case, and "\" or "/" between segments becomes "/". A name with a
// blank, "#", "?", "%" or "+" then reaches the server as the file's own name.
QString encodePathSegments(const QString& relativePath);

// An address made fit to be sent: in its path (from the "/" after the host up to the first "?"
// or "#"), every character that a URL's path may not carry is percent-encoded from its UTF-8
// bytes, so that "http://host/game files/" goes out as "http://host/game%20files/". The
// characters a path may carry (A-Z a-z 0-9 - . _ ~ ! $ & ' ( ) * + , ; = : @ /), "\", which the
// client sends as "/", and "%XX" escapes already written stay as they are, as do the scheme, the
// host, the query and the fragment.
QString encodeAddressPath(const QString& address);

} // namespace kaldoria::net
