// Host names as they go into site keys and onto the wire: a name typed in other alphabets is kept
// in its ASCII form (IDNA, labels beginning "xn--"), which any resolver and unit understands and the
// workspace's one-byte alphabet holds, so that a site reaches the same host after a reload.
#pragma once
#include <QString>

namespace HostName {
// An ASCII host unchanged (case and all); any other its ASCII form, or empty when it has none (a
// name that is not a valid international host name).
QString ascii(const QString &host);
} // namespace HostName
